#pragma once
// The numbers behind trips and events, with their defaults. The viewer keeps the user's values
// in its own settings file; the tool takes the defaults. docs/trips-and-events.md explains them.

namespace kx::trip {

struct TripSettings {
    // A recording joins the trip of the one before when it starts no later than this after
    // the end of that one.
    int gapMs = 3000;
    // A harsh manoeuvre: the X or Y axis at least this far from its resting level...
    double harshG = 0.35;
    // ...for at least this long.
    int harshMinMs = 200;
    // An impact: any axis at least this far from its resting level, however briefly.
    double impactG = 1.0;
    // Events closer than this are one event.
    int mergeMs = 2000;
};

}  // namespace kx::trip
