// Stand-alone driver for the fuzz targets when libFuzzer is not used: runs every
// file named on the command line, then a fixed number of seeded random inputs.
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::mt19937 rng(12345);
    const int runs = 20000;
    std::vector<uint8_t> buf;
    for (int run = 0; run < runs; ++run) {
        buf.resize(rng() % 300);
        for (auto &b : buf)
            b = uint8_t(rng());
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    return 0;
}
