// Extraction of a TV clip archive into its folder, on archives built from the input: entry names,
// data, declared sizes, checksums, methods and the flags and file modes an entry carries (or the
// input taken as the archive as it stands). Whatever the archive holds, nothing is written
// outside the folder, no link is made, and a fresh folder on a roomy disk never reports a full
// disk (which would stop every other clip).
#include "fuzzsupport.h"

#include "ads/extractzip.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

class Reader
{
  public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    [[nodiscard]] bool done() const { return m_at >= m_size; }
    unsigned byte() { return done() ? 0 : m_data[m_at++]; }
    std::string bytes(size_t count)
    {
        const size_t n = std::min(count, m_size - std::min(m_at, m_size));
        std::string out(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        return out;
    }
    std::string rest() { return bytes(m_size); }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void put16(std::string& out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint32_t crc32Of(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// The entry flags of the input.
enum : unsigned {
    kSymlink = 0x01,
    kWrongChecksum = 0x02,
    kDeclaredLarger = 0x04,
    kDeclaredSmaller = 0x08,
    kDeflated = 0x10, // the data is taken as raw deflate data
    kFolderMode = 0x20,
    kEncrypted = 0x40,
    kDescriptor = 0x80,
};

// Entries from the input, each: flags (1 byte), name length (1), name, data length (2,
// little-endian), data; written as a zip archive with a central directory.
std::string buildArchive(Reader& in)
{
    std::string local;
    std::string central;
    unsigned count = 0;
    while (!in.done() && count < 64) {
        const unsigned flags = in.byte();
        const std::string name = in.bytes(in.byte());
        const unsigned length = in.byte() | (in.byte() << 8);
        const std::string data = in.bytes(length);
        const unsigned method = (flags & kDeflated) ? 8 : 0;
        std::uint32_t declared = static_cast<std::uint32_t>(data.size());
        if (flags & kDeclaredLarger) {
            declared = declared * 64 + 1;
        } else if ((flags & kDeclaredSmaller) && declared > 0) {
            declared /= 2;
        }
        const std::uint32_t crc = crc32Of(data) ^ ((flags & kWrongChecksum) ? 1u : 0u);
        const unsigned general = ((flags & kEncrypted) ? 1u : 0u) | ((flags & kDescriptor) ? 8u : 0u);
        const std::uint32_t mode = (flags & kSymlink)      ? (S_IFLNK | 0777)
                                   : (flags & kFolderMode) ? (S_IFDIR | 0755)
                                                           : (S_IFREG | 0644);
        const auto offset = static_cast<std::uint32_t>(local.size());

        put32(local, 0x04034b50);
        put16(local, 20);
        put16(local, general);
        put16(local, method);
        put16(local, 0);
        put16(local, 0x21);
        put32(local, crc);
        put32(local, static_cast<std::uint32_t>(data.size()));
        put32(local, declared);
        put16(local, static_cast<unsigned>(name.size()));
        put16(local, 0);
        local += name;
        local += data;

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20);
        put16(central, 20);
        put16(central, general);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(data.size()));
        put32(central, declared);
        put16(central, static_cast<unsigned>(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, mode << 16);
        put32(central, offset);
        central += name;
        ++count;
    }
    std::string archive = local + central;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, count);
    put16(archive, count);
    put32(archive, static_cast<std::uint32_t>(central.size()));
    put32(archive, static_cast<std::uint32_t>(local.size()));
    put16(archive, 0);
    return archive;
}

[[noreturn]] void fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(path));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where the system offers it: every run writes and removes a folder of files.
    static QTemporaryDir work(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/vellumcast-fuzz-archive-XXXXXX"));
    static unsigned runs = 0;
    // The fuzzer's own log, replaced by a fresh one (its file closed) every 512 runs.
    static std::optional<platform::ScopedShared<platform::Log>> log(std::in_place);
    const QString root = work.path();
    const QString archive = root + QStringLiteral("/in.zip");
    const QString outside = root + QStringLiteral("/ksxvad");
    const QString dest = outside + QStringLiteral("/clip");
    const QString keep = outside + QStringLiteral("/keep.txt");
    QDir(outside).removeRecursively();
    QDir().mkpath(dest);
    {
        QFile f(keep);
        if (!f.open(QIODevice::WriteOnly) || f.write("keep") != 4) {
            return 0;
        }
    }

    Reader in(data, size);
    const std::string bytes = (in.byte() & 1) ? in.rest() : buildArchive(in);
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
            return 0;
        }
    }

    const int code = ExtractZip::extractArchive(archive, dest);
    if (code == ExtractZip::kFileSystemError) {
        fail("a fresh folder on a roomy disk failed as a full disk", dest);
    }
    if (code != 0 && code != ExtractZip::kArchiveError) {
        fail("unknown failure code", dest);
    }

    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink()) {
            fail("link made", path);
        }
        if (path != archive && path != outside && path != keep && path != dest &&
            !path.startsWith(dest + '/')) {
            fail("written outside the clip's folder", path);
        }
    }
    QFile kept(keep);
    if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != "keep") {
        fail("file beside the clip's folder changed", keep);
    }

    // The extraction logs every file it makes; the log must not fill the disk over millions of runs.
    if (++runs % 512 == 0) {
        log.reset();
        QFile::remove(platform::Paths::cachesPath(QStringLiteral("log.txt")));
        log.emplace();
    }
    return 0;
}
