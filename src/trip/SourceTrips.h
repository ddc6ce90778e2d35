#pragma once
// Trip facts of the rows a recording source lists, read from each file's name and header
// (card files through the card library).

#include "card/RecordingSource.h"
#include "trip/Trips.h"

#include <vector>

namespace kx::trip {

std::vector<TripItem> TripItemsOfRows(CRecordingSource& source, const std::vector<PlaylistRow>& rows);

}  // namespace kx::trip
