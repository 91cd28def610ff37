// Writes the stand-in model container: 19 TorchScript archives, each preceded by
// its length as an unsigned 32-bit little-endian number.

#include "StandInModules.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>

namespace
{
    void writeLength (std::ofstream& out, std::uint32_t length)
    {
        // Shifting picks the bytes lowest first whatever the host's byte order: 1000 (0x3E8)
        // becomes E8 03 00 00.
        const unsigned char bytes[4] = { (unsigned char) (length & 0xff), (unsigned char) ((length >> 8) & 0xff),
                                         (unsigned char) ((length >> 16) & 0xff), (unsigned char) ((length >> 24) & 0xff) };
        out.write (reinterpret_cast<const char*> (bytes), 4);
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: make_model OUTPUT_FILE\n"
                              "Writes the stand-in model container (model.pt) to OUTPUT_FILE.\n");
        return 2;
    }

    const char* outputPath = argv[1];

    try
    {
        // Binary mode stops Windows from expanding 0x0A bytes, which would make the written
        // lengths wrong.
        std::ofstream out (outputPath, std::ios::binary | std::ios::trunc);

        if (! out)
        {
            std::fprintf (stderr, "make_model: cannot write %s\n", outputPath);
            return 1;
        }

        // No slot number is written, so an archive's position alone tells which slot it belongs
        // to.
        for (int slot = 0; slot < StandInModules::NUM_SLOTS; ++slot)
        {
            auto module = StandInModules::make (slot);
            // Built in memory first, because the size has to go out ahead of the data.
            const auto bytes = StandInModules::archive (module);
            writeLength (out, (std::uint32_t) bytes.size());
            out.write (bytes.data(), (std::streamsize) bytes.size());
        }

        // Closing flushes buffered data, and stream errors stick, so the one check below covers
        // every earlier write too.
        out.close();

        if (! out)
        {
            std::fprintf (stderr, "make_model: writing %s failed\n", outputPath);
            return 1;
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "make_model: %s\n", e.what());
        // Unwinding has already closed the stream, so the partial container can be deleted.
        std::remove (outputPath);
        return 1;
    }

    return 0;
}
