/*
 * Converts between QVariant trees and XML property lists through libplist. Reading runs fromData's
 * checks first (binary marker, XML head, size, the raw-text scan in screenXml), then
 * plist_from_xml, then fromNode, which walks the parsed tree into Qt values. Writing builds a
 * plist tree with toNode, which toXml serialises and writeFile passes to writeFileAtomically with
 * owner-only permissions. PlistPtr owns each root, and freeing the root frees its whole tree. Both
 * walks stop beyond kMaxDepth.
 */
#include "platform/foundation/propertylist.h"

#include "platform/foundation/filereader.h"

#include <QDateTime>

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {
// Deleter for PlistPtr. The pointer type is void because plist_t is an untyped pointer.
struct PlistFree
{
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Seconds between the Unix epoch and the plist date epoch (2001-01-01 UTC).
constexpr qint64 kPlistEpoch = 978307200;
// Nesting beyond this is not something the program writes; refusing it keeps the recursion
// bounded on a hostile file.
constexpr int kMaxDepth = 64;

// Returns a new node the caller owns, or null for a value with no plist form or one nested beyond
// kMaxDepth. A null child is left out of its container, so a map key holding such a value is
// dropped, not the whole map.
plist_t toNode(const QVariant& v, int depth)
{
    if (depth > kMaxDepth) {
        return nullptr;
    }
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (plist_t child = toNode(it.value(), depth + 1)) {
                plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
            }
        }
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : v.toList()) {
            if (plist_t child = toNode(item, depth + 1)) {
                plist_array_append_item(array, child);
            }
        }
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return plist_new_uint(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray data = v.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kPlistEpoch * 1000;
        // Seconds are rounded toward minus infinity so that the microsecond part is never
        // negative. For ms = -1500, sec = -((1500 + 999) / 1000) = -2 and usec = (-1500 + 2000) *
        // 1000 = 500000. For ms = 2500, sec = 2 and usec = 500000.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    default:
        // Any other type that converts to text is stored as a string. A null variant yields no
        // node and is dropped by its container.
        if (v.canConvert<QString>() && !v.isNull()) {
            return plist_new_string(v.toString().toUtf8().constData());
        }
        return nullptr;
    }
}

// ok is only ever set to false, never back to true, so one failing branch marks the whole tree
// while the walk goes on through its siblings.
QVariant fromNode(plist_t node, int depth, bool& ok)
{
    if (!node || depth > kMaxDepth) {
        ok = false;
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            // Each key is handed out as a copy that must be freed. A null key marks the end of the
            // dictionary.
            plist_dict_next_item(node, iter, &key, &value);
            if (!key) {
                break;
            }
            map.insert(QString::fromUtf8(key), fromNode(value, depth + 1, ok));
            std::free(key);
        }
        std::free(iter);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            list.append(fromNode(plist_array_get_item(node, i), depth + 1, ok));
        }
        return list;
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Read back as qint64, the one integer type callers get.
        return qint64(u);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING: {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        QString str = QString::fromUtf8(s ? s : "");
        std::free(s);
        return str;
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray data(d ? d : "", qsizetype(len));
        std::free(d);
        return data;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Plist dates count seconds from 2001 plus microseconds. They become milliseconds since
        // the Unix epoch in UTC, and sub-millisecond parts are dropped.
        return QDateTime::fromMSecsSinceEpoch((kPlistEpoch + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    default:
        return {};
    }
}

// Looks at the raw text for what the parser must never be given: a NUL byte, which it cannot
// represent in a string and aborts on, and nesting so deep that its recursion overflows the stack
// before our own depth check on the parsed tree could run.
Result<void> screenXml(const QByteArray& data)
{
    if (data.contains('\0'))
        return failure(QStringLiteral("holds a NUL byte"));
    const char* p = data.constData();
    const char* const end = p + data.size();
    // Bounded by end, so a pattern near the end of the buffer is never read past it.
    const auto startsWith = [&](const char* at, const char* text) {
        const std::size_t n = std::strlen(text);
        return std::size_t(end - at) >= n && std::memcmp(at, text, n) == 0;
    };
    // Returns end when text is absent, so an unterminated comment, section or tag ends the scan.
    const auto skipPast = [&](const char* at, const char* text) -> const char* {
        const std::size_t n = std::strlen(text);
        const char* found = std::search(at, end, text, text + n);
        return found == end ? end : found + n;
    };

    // Every element counts towards the depth: the plist wrapper, the containers and the leaf.
    constexpr int kMaxElementDepth = kMaxDepth + 3;
    // A running count of open elements, not a full parse.
    int depth = 0;
    while (p < end) {
        if (*p == '&' && startsWith(p, "&#")) {
            // A character reference to NUL (or to nothing a character can be, which a parser
            // may wrap around to NUL) smuggles the byte in past the check above.
            const char* q = p + 2;
            const bool hex = q < end && (*q == 'x' || *q == 'X');
            if (hex)
                ++q;
            quint64 value = 0;
            bool any = false;
            // Hex references take any hex digit. Decimal ones stop at the first non-decimal digit.
            for (; q < end && std::isxdigit(static_cast<unsigned char>(*q)); ++q) {
                if (!hex && !std::isdigit(static_cast<unsigned char>(*q)))
                    break;
                const int digit = std::isdigit(static_cast<unsigned char>(*q))
                                      ? *q - '0'
                                      : (std::tolower(static_cast<unsigned char>(*q)) - 'a' + 10);
                // Clamped at 0x110000 so a long digit run cannot wrap back to a small value.
                // "&#x1000000000000000000;" stays 0x110000 and is refused, "&#0;" gives 0 and is
                // refused, and "&#65;" passes.
                value = std::min<quint64>(value * (hex ? 16 : 10) + quint64(digit), 0x110000);
                any = true;
            }
            // A reference with no digits, such as "&#;", passes here and is left to the parser.
            if (any && (value == 0 || value > 0x10FFFF))
                return failure(QStringLiteral("holds a reference to an invalid character"));
            p = q;
            continue;
        }
        if (*p != '<') {
            ++p;
            continue;
        }
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?") || startsWith(p, "<!")) {
            p = skipPast(p + 2, ">");
        } else if (startsWith(p, "</")) {
            // A stray closing tag cannot drive the count below zero.
            depth = std::max(0, depth - 1);
            p = skipPast(p + 2, ">");
        } else {
            const char* close = skipPast(p + 1, ">");
            // "<true/>" does not open a level, while "<dict>" does. kMaxElementDepth is 67.
            const bool selfClosing = close != end && close - 2 > p && close[-2] == '/';
            if (!selfClosing && ++depth > kMaxElementDepth)
                return failure(QStringLiteral("is nested too deeply"));
            p = close;
        }
    }
    return {};
}
} // namespace

Result<QVariant> PropertyList::fromData(const QByteArray& data)
{
    // Binary plists begin with the "bplist" marker.
    if (data.startsWith("bplist"))
        return failure(QStringLiteral("a binary property list, which the program never writes"));
    // Only the first 256 bytes are examined, trimmed so that leading whitespace before the XML
    // declaration is accepted.
    const QByteArray head = data.left(256).trimmed();
    if (!head.startsWith("<?xml") && !head.startsWith("<plist"))
        return failure(QStringLiteral("not a property list"));
    if (data.size() > maximumFileSize())
        return failure(QStringLiteral("larger than %1 bytes").arg(maximumFileSize()));
    if (auto screened = screenXml(data); !screened)
        return failure(QStringLiteral("damaged property list: %1").arg(screened.error().message));

    plist_t root = nullptr;
    // The parser leaves root null when it fails.
    plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return failure(QStringLiteral("damaged property list"));
    // From here on, the holder frees the tree on every return path.
    PlistPtr holder(root);
    bool ok = true;
    QVariant value = fromNode(root, 0, ok);
    // ok is false for a node that is missing as well as for one that is too deep.
    if (!ok)
        return failure(QStringLiteral("damaged property list: nested too deeply"));
    return value;
}

Result<QVariant> PropertyList::readFile(const QString& path)
{
    // The read error is passed on as it is, while parse errors below get the path as a prefix.
    const auto data = readRegularFile(path, maximumFileSize());
    if (!data)
        return std::unexpected(data.error());
    auto value = fromData(*data);
    if (!value)
        return failure(QStringLiteral("%1: %2").arg(path, value.error().message));
    return value;
}

QByteArray PropertyList::toXml(const QVariant& value)
{
    // A top-level value with no plist form becomes an empty dictionary, so the output is still a
    // property list.
    PlistPtr root(toNode(value, 0));
    if (!root) {
        root.reset(plist_new_dict());
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    // A null buffer from the serialiser gives an empty array.
    QByteArray out(xml ? xml : "", qsizetype(length));
    plist_to_xml_free(xml);
    return out;
}

Result<void> PropertyList::writeFile(const QString& path, const QVariant& value)
{
    // What the program keeps in property lists is the user's own (the preferences with the
    // social network's token, the share session with the addresses typed): for them alone,
    // also when an older file was readable by others.
    constexpr int kOwnerOnly = 0600;
    return writeFileAtomically(path, toXml(value), kOwnerOnly);
}

} // namespace platform
