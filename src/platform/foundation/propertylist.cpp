#include "platform/foundation/propertylist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {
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
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    default:
        if (v.canConvert<QString>() && !v.isNull()) {
            return plist_new_string(v.toString().toUtf8().constData());
        }
        return nullptr;
    }
}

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
        return QDateTime::fromMSecsSinceEpoch((kPlistEpoch + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    default:
        return {};
    }
}
} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QVariant> PropertyList::fromData(const QByteArray& data)
{
    // Only the two real plist forms are handed to the parser.
    const bool xml = data.trimmed().startsWith("<?xml") || data.trimmed().startsWith("<plist");
    const bool binary = data.startsWith("bplist00");
    if (!xml && !binary) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    if (xml) {
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    } else {
        plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    }
    if (!root) {
        return std::nullopt;
    }
    PlistPtr holder(root);
    bool ok = true;
    QVariant value = fromNode(root, 0, ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

std::optional<QVariant> PropertyList::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Nothing the program stores comes near this; a larger file is not ours.
    constexpr qint64 kMaxSize = qint64(64) * 1024 * 1024;
    if (file.size() > kMaxSize) {
        return std::nullopt;
    }
    return fromData(file.readAll());
}

QByteArray PropertyList::toXml(const QVariant& value)
{
    PlistPtr root(toNode(value, 0));
    if (!root) {
        root.reset(plist_new_dict());
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    QByteArray out(xml ? xml : "", qsizetype(length));
    plist_to_xml_free(xml);
    return out;
}

bool PropertyList::writeFile(const QString& path, const QVariant& value)
{
    return writeFileAtomically(path, toXml(value));
}

} // namespace platform
