// Not a target: writes the description seeds of the corpora from a disc's
// installer file. The description is rebuilt behind a small image so that
// the seeds stay small. Usage: fuzz_seeds INSTALLER.EXE CORPUS_FOLDER
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PackageFormat.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zpkg::TDescription d;
    std::string error;
    if (!zpkg::ParseDescription(file, d, error) || !zpkg::ParseLinkBlock(file, d, error)) {
        std::fprintf(stderr, "fuzz_seeds: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    auto tail = zpkg::BuildDescription(d, 16, error);
    if (!tail) return 1;
    Bytes small(16, 0);
    small.insert(small.end(), tail->begin(), tail->end());
    zpkg::TDescription again;
    if (!zpkg::ParseDescription(small, again, error)) return 1;
    const std::string corpus = argv[2];
    Bytes links(small.begin() + again.LinkBlockStart, small.begin() + again.LinkBlockEnd);
    Bytes roundtrip = {0};
    roundtrip.insert(roundtrip.end(), small.begin(), small.end());
    const bool ok = Write(corpus + "/description/sample", small) && Write(corpus + "/links/sample", links) &&
                    Write(corpus + "/roundtrip/description-sample", roundtrip);
    return ok ? 0 : 1;
}
