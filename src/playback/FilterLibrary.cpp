#include "playback/FilterLibrary.h"

#include <cstdio>
#include <dlfcn.h>

extern "C" {
#include <libavutil/macros.h>
}

namespace kx {

namespace {

template <typename F>
bool Find(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

FilterFunctions* Load() {
    // The major version names the ABI the headers describe.
    const char* name = "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "kx480: %s\n", dlerror());
        return nullptr;
    }
    static FilterFunctions f;
    const bool all = Find(library, "avfilter_graph_alloc", f.graphAlloc) &&
                     Find(library, "avfilter_graph_free", f.graphFree) &&
                     Find(library, "avfilter_get_by_name", f.getByName) &&
                     Find(library, "avfilter_graph_alloc_filter", f.graphAllocFilter) &&
                     Find(library, "avfilter_graph_create_filter", f.graphCreateFilter) &&
                     Find(library, "avfilter_init_str", f.initStr) && Find(library, "avfilter_link", f.link) &&
                     Find(library, "avfilter_graph_config", f.graphConfig) &&
                     Find(library, "av_buffersrc_add_frame_flags", f.sourceAddFrame) &&
                     Find(library, "av_buffersink_get_frame", f.sinkGetFrame);
    if (!all) {
        std::fprintf(stderr, "kx480: %s lacks a function: %s\n", name, dlerror());
        return nullptr;  // the library stays loaded: dlclose of FFmpeg libraries is not safe
    }
    return &f;
}

}  // namespace

const FilterFunctions* Filters() {
    static const FilterFunctions* const functions = Load();
    return functions;
}

}  // namespace kx
