#include "pdf/file/filters/stream_filters.h"

#include "pdf/file/filters/flate.h"

namespace pdf {
namespace {

TPDFObject* Resolved(TPDFObject* object) {
    if (object != nullptr && object->Tag() == TPDFObject::kTagIndRef) {
        return static_cast<TPDFIndRef*>(object)->Resolve();
    }
    return object;
}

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
    if (filter->Tag() == TPDFObject::kTagName) {
        steps.push_back({static_cast<const TPDFName*>(filter)->GetValue(), {}});
    } else if (filter->Tag() == TPDFObject::kTagArray) {
        const auto* names = static_cast<const TPDFArray*>(filter);
        for (int i = 0; i < names->Count(); ++i) {
            const TPDFObject* name = Resolved(names->GetItem(i));
            if (name != nullptr && name->Tag() == TPDFObject::kTagName) {
                steps.push_back({static_cast<const TPDFName*>(name)->GetValue(), {}});
            }
        }
    }
    const TPDFObject* parms = dict->GetValue("DecodeParms", true);
    if (parms == nullptr) {
        parms = dict->GetValue("DP", true);
    }
    if (parms == nullptr || steps.empty()) {
        return steps;
    }
    if (parms->Tag() == TPDFObject::kTagDictionary) {
        steps[0].Parms = ReadParms(*static_cast<const TPDFDictionary*>(parms));
    } else if (parms->Tag() == TPDFObject::kTagArray) {
        const auto* each = static_cast<const TPDFArray*>(parms);
        for (int i = 0; i < each->Count() && static_cast<std::size_t>(i) < steps.size(); ++i) {
            // Indirect parameter dictionaries are as valid as direct ones.
            const TPDFObject* d = Resolved(each->GetItem(i));
            if (d != nullptr && d->Tag() == TPDFObject::kTagDictionary) {
                steps[static_cast<std::size_t>(i)].Parms = ReadParms(*static_cast<const TPDFDictionary*>(d));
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
