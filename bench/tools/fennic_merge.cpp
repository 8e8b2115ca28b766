// The merge the label print runs, as a program of its own so that the benchmark can measure its
// time and peak memory the same way as the peer tools'. Usage:
//   fennic_merge OUTPUT INPUT...        merge the listed files in one pass
//   fennic_merge --two OUTPUT A B       the two-file merge
// Prints the API's result and LastError; exit code 0 only when every input was merged.
#include <cstdio>
#include <string>

#include "pdf/document/fennic.h"
#include "pdf/file/base/utf.h"

int main(int argc, char** argv) {
    const bool two = argc > 1 && std::string(argv[1]) == "--two";
    const int first = two ? 2 : 1;
    if (argc - first < 2 || (two && argc - first != 3)) {
        std::fprintf(stderr, "usage: %s [--two] OUTPUT INPUT...\n", argv[0]);
        return 2;
    }
    pdf::TFennic api;
    const std::u16string output = pdf::UTF8ToWide(argv[first]);
    int result = 0;
    if (two) {
        result =
            api.MergeTwoFiles(pdf::UTF8ToWide(argv[first + 1]), pdf::UTF8ToWide(argv[first + 2]), output);
    } else {
        for (int i = first + 1; i < argc; ++i) {
            api.FileListAppend(u"FilesToMerge", pdf::UTF8ToWide(argv[i]));
        }
        result = api.MergeListedFiles(u"FilesToMerge", output);
    }
    std::printf("%d %d\n", result, api.LastError);
    const int expected = two ? 1 : argc - first - 1;
    return result == expected ? 0 : 1;
}
