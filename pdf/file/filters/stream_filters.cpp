/*
 * Turns a stream dictionary's /Filter and /DecodeParms (or /DP) into the TPDFFilterStep list that
 * DecodeFilterChain runs. It also installs a codec, so streams decode through that chain and
 * compress with Flate. StreamFilterSteps collects the filter names first and then attaches
 * parameters to them by position. DecodeStreamData turns a thrown EPDFFilterError into a false
 * result with empty data.
 */
#include "pdf/file/filters/stream_filters.h"

#include "pdf/file/filters/flate.h"

namespace pdf {
namespace {

// Used for array elements, which may be references; any object that is not a reference passes
// through.
TPDFObject* Resolved(TPDFObject* object) {
    if (auto* ref = As<TPDFIndRef>(object)) {
        return ref->Resolve();
    }
    return object;
}

// Each missing key keeps the TPDFFilterParms default, passed to GetInteger as its fallback.
TPDFFilterParms ReadParms(const TPDFDictionary& dict) {
    TPDFFilterParms parms;
    parms.Predictor = dict.GetInteger("Predictor", parms.Predictor);
    parms.Colors = dict.GetInteger("Colors", parms.Colors);
    parms.BitsPerComponent = dict.GetInteger("BitsPerComponent", parms.BitsPerComponent);
    parms.Columns = dict.GetInteger("Columns", parms.Columns);
    parms.EarlyChange = dict.GetInteger("EarlyChange", parms.EarlyChange);
    return parms;
}

}  // namespace

std::vector<TPDFFilterStep> StreamFilterSteps(const TPDFStream& stream) {
    std::vector<TPDFFilterStep> steps;
    const TPDFDictionary* dict = stream.GetDictionary();
    if (dict == nullptr) {
        return steps;
    }
    const TPDFObject* filter = dict->GetValue("Filter", true);
    if (filter == nullptr) {
        return steps;
    }
    if (const auto* single = As<TPDFName>(filter)) {
        steps.push_back({single->GetValue(), {}});
    } else if (const auto* names = As<TPDFArray>(filter)) {
        for (int i = 0; i < names->Count(); ++i) {
            if (const auto* name = As<TPDFName>(Resolved(names->GetItem(i)))) {
                steps.push_back({name->GetValue(), {}});
            }
        }
    }
    const TPDFObject* parms = dict->GetValue("DecodeParms", true);
    if (parms == nullptr) {
        parms = dict->GetValue("DP", true);
    }
    // Without a step there is nothing to attach parameters to.
    if (parms == nullptr || steps.empty()) {
        return steps;
    }
    if (const auto* single = As<TPDFDictionary>(parms)) {
        // A lone dictionary belongs to the first filter only.
        steps[0].Parms = ReadParms(*single);
    } else if (const auto* each = As<TPDFArray>(parms)) {
        // Entries beyond the last step are ignored, and entries that are not dictionaries, such as
        // null, leave that step at its defaults.
        for (int i = 0; i < each->Count() && static_cast<std::size_t>(i) < steps.size(); ++i) {
            // Indirect parameter dictionaries are as valid as direct ones.
            if (const auto* d = As<TPDFDictionary>(Resolved(each->GetItem(i)))) {
                steps[static_cast<std::size_t>(i)].Parms = ReadParms(*d);
            }
        }
    }
    return steps;
}

bool DecodeStreamData(const TPDFStream& stream, std::string& data) {
    try {
        data = DecodeFilterChain(stream.GetRawData(), StreamFilterSteps(stream));
        return true;
    } catch (const EPDFFilterError&) {
        data.clear();
        return false;
    }
}

void InstallStreamFilters() {
    StreamCodec codec;
    codec.decode = DecodeStreamData;
    codec.compress = [](std::string_view bytes) { return FlateCompressString(bytes); };
    InstallStreamCodec(std::move(codec));
}

}  // namespace pdf
