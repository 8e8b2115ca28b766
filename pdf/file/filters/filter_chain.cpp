/*
 * Runs stream data through the named filters in order, each decoder's output becoming the next
 * one's input. Names are compared exactly against the full and short forms. Unknown names leave
 * the data as it is, so a chain that ends in an image filter hands back that filter's input.
 */
#include "pdf/file/filters/filter_chain.h"

#include "pdf/file/filters/ascii85.h"
#include "pdf/file/filters/flate.h"
#include "pdf/file/filters/lzw.h"

namespace pdf {
namespace {

// Copies only the four row-shape fields; EarlyChange is set on the LZW decompressor itself.
TPDFPredictorParms PredictorParms(const TPDFFilterParms& p) {
    TPDFPredictorParms out;
    out.Predictor = p.Predictor;
    out.Colors = p.Colors;
    out.BitsPerComponent = p.BitsPerComponent;
    out.Columns = p.Columns;
    return out;
}

}  // namespace

std::string DecodeFilterChain(std::string data, const std::vector<TPDFFilterStep>& steps,
                              std::size_t max_output) {
    for (const TPDFFilterStep& step : steps) {
        const std::string& name = step.Name;
        if (name == "FlateDecode" || name == "Fl") {
            // A Predictor below 2 means plain inflate; anything else goes through the predictor
            // path, whose parameter errors propagate as EPDFFilterError.
            data = step.Parms.Predictor < 2
                       ? FlateDecompressString(data, max_output)
                       : FlateDecodeWithPredictor(data, PredictorParms(step.Parms), max_output);
        } else if (name == "RunLengthDecode" || name == "RL") {
            data = RunLengthDecodeString(data, max_output);
        } else if (name == "ASCII85Decode" || name == "A85") {
            data = ASCII85DecodeString(data);
        } else if (name == "ASCIIHexDecode") {
            // ">" ends the data; what follows it is not part of the stream's content.
            data = HexStringToBytes("<" + data.substr(0, data.find('>')) + ">");
        } else if (name == "LZWDecode") {
            TPDFLZWDecompressor lzw;
            // Only the exact value 1 turns early change on; 0 or any other number turns it off.
            lzw.EarlyChange = step.Parms.EarlyChange == 1;
            data = lzw.Decode(data, PredictorParms(step.Parms), max_output);
        }
        // Image and crypt filters are for others to undo: the data goes on unchanged.
    }
    return data;
}

}  // namespace pdf
