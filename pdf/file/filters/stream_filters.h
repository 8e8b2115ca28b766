// The filter chain of a stream object: its /Filter names with their /DecodeParms (or /DP), and
// the codec that lets every TPDFStream decode and compress its own data.
#pragma once

#include <string>
#include <vector>

#include "pdf/file/filters/filter_chain.h"
#include "pdf/file/objects/objects.h"

namespace pdf {

// The steps the stream's dictionary names. References are resolved through the pool's OnResolve;
// array elements that are not names are passed over; a parameter that is not a number keeps its
// default.
std::vector<TPDFFilterStep> StreamFilterSteps(const TPDFStream& stream);

// Decodes the stream's raw data through its chain. False (and empty data) when a decoder gave up:
// LZW or RunLength data beyond the output limit, or LZW predictor parameters without a usable row.
// Flate failures give empty data and true, as the Flate wrappers do.
bool DecodeStreamData(const TPDFStream& stream, std::string& data);

// Installs DecodeStreamData and the Flate compressor as the object model's stream codec. The
// document layer calls it once at start-up; calling it again changes nothing.
void InstallStreamFilters();

}  // namespace pdf
