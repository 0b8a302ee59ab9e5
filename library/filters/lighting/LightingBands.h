#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvane
{
// Rows 0 .. rowCount - 1 in at most bandCount inclusive bands of floor or ceil
// (rowCount / bandCount) rows, top to bottom; no band is empty.
std::vector<std::pair<int, int>> splitRowsIntoBands (int rowCount, int bandCount);

// Splits the rows into getCpuCount bands: every band but the last runs on a worker made
// by makeWorker, the last on this thread; returns when all are done. A worker that cannot
// start has its band run here.
void runLightingBands (int rowCount,
                       const std::function<std::unique_ptr<juce::Thread> (int firstRow, int lastRow)>& makeWorker,
                       const std::function<void (int firstRow, int lastRow)>& runHere);
} // namespace corvane
