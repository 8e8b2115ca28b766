// Our decoders against qpdf on the streams of real files: the raw bytes and the dictionary come
// from qpdf, and our decoded bytes must equal what qpdf decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pdf/file/filters/filter_chain.h"
#include "testsupport/peer_tool.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// Just enough of the PDF object syntax to read the dictionaries qpdf prints.
struct Value {
    // text holds a name without its slash, a number, the object number of a reference, or another
    // bare token. Strings and hex strings come back as kOther with empty text.
    enum Kind { kOther, kName, kNumber, kRef, kArray, kDict } kind = kOther;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> dict;
};

// Recursive descent over s_: each Parse call skips leading space and consumes one object starting
// at p_.
class MiniParser {
  public:
    explicit MiniParser(std::string text) : s_(std::move(text)) {}

    Value Parse() {
        SkipSpace();
        Value v;
        if (s_.compare(p_, 2, "<<") == 0) {
            p_ += 2;
            v.kind = Value::kDict;
            // Keys are parsed as values and stored under key.text; a repeated key keeps its last
            // value.
            for (SkipSpace(); p_ < s_.size() && s_.compare(p_, 2, ">>") != 0; SkipSpace()) {
                Value key = Parse();
                v.dict[key.text] = Parse();
            }
            p_ += 2;
        } else if (p_ < s_.size() && s_[p_] == '[') {
            ++p_;
            v.kind = Value::kArray;
            for (SkipSpace(); p_ < s_.size() && s_[p_] != ']'; SkipSpace()) {
                v.items.push_back(Parse());
            }
            ++p_;
        } else if (p_ < s_.size() && s_[p_] == '(') {
            // depth counts nested parentheses, and a backslash skips the next character. So in
            // (a\)b) the escaped parenthesis does not end the string.
            for (int depth = 0; p_ < s_.size(); ++p_) {
                if (s_[p_] == '\\') {
                    ++p_;
                } else if (s_[p_] == '(') {
                    ++depth;
                } else if (s_[p_] == ')' && --depth == 0) {
                    ++p_;
                    break;
                }
            }
        } else if (p_ < s_.size() && s_[p_] == '<') {
            // Skips a hex string up to the next '>', or to the end of the text when there is none.
            p_ = std::min(s_.find('>', p_), s_.size() - 1) + 1;
        } else {
            const std::size_t start = p_;
            if (p_ < s_.size() && s_[p_] == '/') {
                ++p_;
            }
            while (p_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[p_])) &&
                   std::string("[]<>()/").find(s_[p_]) == std::string::npos) {
                ++p_;
            }
            if (p_ == start) {
                // Consuming a lone delimiter such as ')' keeps the parse moving forward.
                ++p_;  // a stray delimiter
            }
            v.text = s_.substr(start, p_ - start);
            if (!v.text.empty() && v.text[0] == '/') {
                v.kind = Value::kName;
                v.text.erase(0, 1);
            } else if (!v.text.empty() && (std::isdigit(static_cast<unsigned char>(v.text[0])) ||
                                           v.text[0] == '-' || v.text[0] == '.')) {
                v.kind = Value::kNumber;
                // "N G R" is a reference.
                static const std::regex ref(R"(\s+(\d+)\s+R\b)");
                std::smatch m;
                const std::string rest = s_.substr(p_, 16);
                if (std::regex_search(rest, m, ref) && m.position(0) == 0) {
                    v.kind = Value::kRef;
                    p_ += static_cast<std::size_t>(m.length(0));
                }
            }
        }
        return v;
    }

  private:
    void SkipSpace() {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) {
            ++p_;
        }
    }
    std::string s_;
    std::size_t p_ = 0;
};

// Each call runs qpdf again on path_; nothing is cached.
class QpdfFile {
  public:
    explicit QpdfFile(std::string path) : path_(std::move(path)) {}

    std::string Show(int obj, const std::string& extra = "") const {
        return RunCommand("qpdf --show-object=" + std::to_string(obj) + " " + extra + " " + ShellQuote(path_))
            .output;
    }
    Value Resolve(const Value& v) const {
        // Follows one reference by showing that object and parsing its text; any other value is
        // returned as it is.
        return v.kind == Value::kRef ? MiniParser(Show(std::stoi(v.text))).Parse() : v;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Returns an empty chain when there is no /Filter. It returns nullopt when any filter is not one
// decoded here, and the caller then skips the stream.
std::optional<std::vector<TPDFFilterStep>> StepsOf(const QpdfFile& file, const Value& dict) {
    std::vector<TPDFFilterStep> steps;
    auto filter = dict.dict.find("Filter");
    if (filter == dict.dict.end()) {
        return steps;
    }
    const Value names = file.Resolve(filter->second);
    if (names.kind == Value::kName) {
        steps.push_back({names.text, {}});
    } else {
        for (const Value& n : names.items) {
            steps.push_back({file.Resolve(n).text, {}});
        }
    }
    auto parms = dict.dict.find("DecodeParms");
    if (parms == dict.dict.end()) {
        parms = dict.dict.find("DP");
    }
    if (parms != dict.dict.end()) {
        const Value p = file.Resolve(parms->second);
        // A single dictionary applies to the first step. An array pairs with the steps by index,
        // and extra entries are ignored.
        std::vector<Value> each = p.kind == Value::kArray ? p.items : std::vector<Value>{p};
        for (std::size_t i = 0; i < each.size() && i < steps.size(); ++i) {
            const Value d = file.Resolve(each[i]);
            // Mapping each key to its field lets one loop fill all five parameters.
            for (auto [key, field] :
                 std::map<std::string, std::int32_t*>{{"Predictor", &steps[i].Parms.Predictor},
                                                      {"Colors", &steps[i].Parms.Colors},
                                                      {"BitsPerComponent", &steps[i].Parms.BitsPerComponent},
                                                      {"Columns", &steps[i].Parms.Columns},
                                                      {"EarlyChange", &steps[i].Parms.EarlyChange}}) {
                auto it = d.dict.find(key);
                if (it != d.dict.end()) {
                    const Value n = file.Resolve(it->second);
                    if (n.kind == Value::kNumber) {
                        *field = static_cast<std::int32_t>(std::lround(std::stod(n.text)));
                    }
                }
            }
        }
    }
    // Only chains of the decoders we own can be compared; qpdf also decodes image filters.
    for (const TPDFFilterStep& s : steps) {
        static const std::vector<std::string> ours = {
            "FlateDecode", "Fl", "LZWDecode",       "ASCII85Decode",
            "A85",         "RL", "RunLengthDecode", "ASCIIHexDecode"};
        if (std::find(ours.begin(), ours.end(), s.Name) == ours.end()) {
            return std::nullopt;
        }
    }
    return steps;
}

// Collects the object number of every xref line qpdf reports as uncompressed or compressed; other
// lines are skipped.
std::vector<int> ObjectNumbers(const std::string& path) {
    std::vector<int> numbers;
    const std::string xref = RunCommand("qpdf --show-xref " + ShellQuote(path)).output;
    static const std::regex line(R"((\d+)/\d+: (uncompressed|compressed))");
    for (auto it = std::sregex_iterator(xref.begin(), xref.end(), line); it != std::sregex_iterator(); ++it) {
        numbers.push_back(std::stoi((*it)[1]));
    }
    return numbers;
}

TEST(QpdfStreams, DecodedBytesEqualQpdf) {
    if (!HavePeerTool("qpdf")) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    // Files with every decoder, predictors of both kinds, abbreviations and damaged data.
    const char* files[] = {
        "png-filters.pdf",
        "png-filters-1-column.pdf",
        "tiff-predictor.pdf",
        "lin6.pdf",
        "broken-lzw.pdf",
        "copy-foreign-objects-in.pdf",
        "split-exp-1.pdf",
        "filter-on-write.pdf",
        "image-streams.pdf",
        "good8.pdf",
        "stream-data.pdf",
        "compress-objstm-xref.pdf",
        "filter-abbreviation.pdf",
        "c-object-streams.pdf",
        "bad-data.pdf",
        "inline-images.pdf",
        "content-stream-errors.pdf",
        "hybrid-xref.pdf",
        "sample-form.pdf",
        "bad-content.pdf",
    };
    int compared = 0;
    std::set<std::string> kinds;  // every decoder and predictor must have met qpdf at least once
    for (const char* name : files) {
        const QpdfFile file(testsupport::PdfCorpusPath(name).string());
        int streams = 0;
        for (int obj : ObjectNumbers(file.path())) {
            const std::string shown = file.Show(obj);
            const std::string marker = "Object is stream.  Dictionary:";
            // Because of the short-circuit, streams counts only stream objects. After 150 streams
            // in one file the rest are skipped, which bounds the number of qpdf runs.
            if (shown.compare(0, marker.size(), marker) != 0 || ++streams > 150) {
                continue;
            }
            const auto steps = StepsOf(file, MiniParser(shown.substr(marker.size())).Parse());
            // No filter, or a filter outside the chain's decoders.
            if (!steps || steps->empty()) {
                continue;
            }
            const auto expected =
                RunCommand("qpdf --show-object=" + std::to_string(obj) +
                           " --filtered-stream-data --decode-level=all " + ShellQuote(file.path()));
            if (expected.exitCode != 0) {
                continue;  // qpdf could not decode it cleanly either
            }
            // The raw bytes also come from qpdf, so both decoders start from the same input.
            const std::string raw = file.Show(obj, "--raw-stream-data");
            SCOPED_TRACE(testing::Message() << name << " object " << obj);
            std::string ours;
            // If the chain throws, ours stays empty and the comparison below fails too, while the
            // loop goes on.
            EXPECT_NO_THROW(ours = DecodeFilterChain(raw, *steps));
            EXPECT_EQ(ours, expected.output);
            ++compared;
            for (const TPDFFilterStep& s : *steps) {
                kinds.insert(s.Name);
                // Predictor 2 counts as TIFF, and any higher value counts as PNG.
                if (s.Parms.Predictor >= 2) {
                    kinds.insert(s.Parms.Predictor == 2 ? "TIFF" : "PNG");
                }
            }
        }
    }
    EXPECT_GT(compared, 50);
    // The abbreviations A85 and RL are accepted by StepsOf but not required here. The set holds
    // each kind at most once, so a count of 1 means it was seen.
    for (const char* kind : {"FlateDecode", "Fl", "LZWDecode", "ASCII85Decode", "ASCIIHexDecode",
                             "RunLengthDecode", "TIFF", "PNG"}) {
        EXPECT_EQ(kinds.count(kind), 1u) << kind << " was never compared";
    }
}

}  // namespace
}  // namespace pdf
