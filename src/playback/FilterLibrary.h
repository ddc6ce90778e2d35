#pragma once
// libavfilter, loaded on first use. With the libraries it needs it costs about 30 ms at every
// start of a program that links it, and only sound played at other rates and the clip's
// overlay use it: so it is not linked, and its functions are looked up when first needed.

#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace kx {

struct FilterFunctions {
    decltype(&avfilter_graph_alloc) graphAlloc;
    decltype(&avfilter_graph_free) graphFree;
    decltype(&avfilter_get_by_name) getByName;
    decltype(&avfilter_graph_alloc_filter) graphAllocFilter;
    decltype(&avfilter_graph_create_filter) graphCreateFilter;
    decltype(&avfilter_init_str) initStr;
    decltype(&avfilter_link) link;
    decltype(&avfilter_graph_config) graphConfig;
    decltype(&av_buffersrc_add_frame_flags) sourceAddFrame;
    decltype(&av_buffersink_get_frame) sinkGetFrame;
};

// The functions, or nullptr when the library (of the version built against) cannot be loaded.
// Loaded once; safe to call from any thread.
const FilterFunctions* Filters();

}  // namespace kx
