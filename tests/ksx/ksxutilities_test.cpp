/*
 * Checks the library's small helpers: URL escaping and query strings, SHA-1 and hex digests, JSON
 * lookups that give nothing for the wrong type, file dates and folder sizes, the network activity
 * counter, device model codes and identity, the preferred language, and retina checks. Tests that
 * write files use KsxEnvironment, so their files land in a fresh temporary home. The rest set
 * shared device settings directly; the language test clears the languages it set.
 */
#include "ksxtestsupport.h"

#include "ksx/ksxfilelib.h"
#include "ksx/ksxjsonarrayext.h"
#include "ksx/ksxlocalizationlib.h"
#include "ksx/ksxnetworkactivityindicator.h"
#include "ksx/ksxquorvel.h"
#include "ksx/ksxuidevicehardware.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"
#include "platform/ui/device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "platform/ui/application.h"

namespace {

TEST(KsxURLUtils, EscapesEverythingButUnreservedCharacters)
{
    // Only letters, digits and - . _ ~ stay as they are; every other character becomes its UTF-8
    // bytes in uppercase hex, so é, two bytes, becomes %C3%A9 and + becomes %2B.
    const std::vector<std::pair<QString, QString>> cases = {
        {" ", "%20"},
        {"&", "%26"},
        {"=", "%3D"},
        {"/", "%2F"},
        {"abcXYZ019", "abcXYZ019"},
        {"-._~", "-._~"},
        {"é", "%C3%A9"},
        {"+", "%2B"},
        {"?#%", "%3F%23%25"},
        {"!*'\"();:@$,[]", "%21%2A%27%22%28%29%3B%3A%40%24%2C%5B%5D"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(KsxURLUtils::URL_UTF8EncodedString(text), escaped) << text.toStdString();
}

TEST(KsxURLUtils, QueryStringsJoinEscapedPairs)
{
    EXPECT_EQ(KsxURLUtils::createQueryStringFromDict({}), "");
    EXPECT_EQ(KsxURLUtils::createQueryStringFromDict({{"appname", "a b"}, {"v", 12}}), "appname=a%20b&v=12");
    // The parameters are joined with ? or, when the address already has a query, with &.
    EXPECT_EQ(KsxURLUtils::urlStringWithParameters("http://h/p", {{"k", "v"}}), "http://h/p?k=v");
    EXPECT_EQ(KsxURLUtils::urlStringWithParameters("http://h/p?a=1", {{"k", "v"}}), "http://h/p?a=1&k=v");
    // An empty parameter map still appends the ?.
    EXPECT_EQ(KsxURLUtils::urlStringWithParameters("http://h/p", {}), "http://h/p?");
}

TEST(KsxURLUtils, Sha1AndHexDigests)
{
    // SHA-1 comes out as 40 lowercase hex digits, and the empty string has a digest of its own.
    EXPECT_EQ(KsxURLUtils::sha1StringWithString(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(KsxURLUtils::sha1StringWithString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Hex bytes come out uppercase, two digits per byte, and a trailing zero byte is kept.
    EXPECT_EQ(NSData_KsxHexAdditions::stringWithHexBytes(QByteArray("\x0a\xff", 2)), "0AFF");
    EXPECT_EQ(NSData_KsxHexAdditions::stringWithHexBytes(QByteArray("\x0a\xff\x00", 3)), "0AFF00");
    EXPECT_EQ(NSData_KsxHexAdditions::stringWithHexBytes({}), "");
}

TEST(KsxURLUtils, ReplacesOnlyTheLastPathComponent)
{
    EXPECT_EQ(KsxURLUtils::replaceLastPathComponentInUrl("http://h/57/a_57.png", "b.png"),
              "http://h/57/b.png");
    // An address with no slash has no last path component to replace and comes back unchanged.
    EXPECT_EQ(KsxURLUtils::replaceLastPathComponentInUrl("noslash", "b.png"), "noslash");
}

TEST(KsxJSONArrayExt, ArrayAndStringRules)
{
    const QJsonObject dict = QJsonDocument::fromJson(R"({"obj": {"a": 1}, "empty": [], "list": [1, "x"],
        "num": 5, "str": "s", "nul": null})")
                                 .object();
    // An object found under the key is wrapped as a one-element array; a real array comes back as
    // it is, and only a missing key gives no value.
    EXPECT_EQ(KsxJSONArrayExt::getArrayFromJSONDict(dict, "obj")->size(), 1);
    EXPECT_TRUE(KsxJSONArrayExt::getArrayFromJSONDict(dict, "empty")->isEmpty());
    EXPECT_EQ(KsxJSONArrayExt::getArrayFromJSONDict(dict, "list")->size(), 2);
    EXPECT_FALSE(KsxJSONArrayExt::getArrayFromJSONDict(dict, "missing").has_value());
    EXPECT_EQ(KsxJSONArrayExt::getStringFromJSONDict(dict, "str"), "s");
    // Only string values count; a number, a JSON null or a missing key all give a null string.
    EXPECT_TRUE(KsxJSONArrayExt::getStringFromJSONDict(dict, "num").isNull());
    EXPECT_TRUE(KsxJSONArrayExt::getStringFromJSONDict(dict, "nul").isNull());
    EXPECT_TRUE(KsxJSONArrayExt::getStringFromJSONDict(dict, "missing").isNull());
    EXPECT_EQ(KsxJSONArrayExt::NSStringAtIndex(*KsxJSONArrayExt::getArrayFromJSONDict(dict, "list"), 1), "x");
    // The element at index 0 is a number, so it gives a null string rather than its text.
    EXPECT_TRUE(
        KsxJSONArrayExt::NSStringAtIndex(*KsxJSONArrayExt::getArrayFromJSONDict(dict, "list"), 0).isNull());
    // An index past the end of an empty array gives a null string.
    EXPECT_TRUE(KsxJSONArrayExt::NSStringAtIndex({}, 3).isNull());
}

TEST(KsxJSONArrayExt, TextThatIsNotJsonGivesNothing)
{
    // Empty text, a bare null, broken JSON, HTML and text with trailing garbage after the object
    // all give no value.
    for (const QString text : {"", "null", "{", "<html>", "{\"a\":1} trailing"})
        EXPECT_FALSE(KsxJSONArrayExt::getDictionaryFromJSONStr(text).has_value()) << text.toStdString();
    EXPECT_TRUE(KsxJSONArrayExt::getDictionaryFromJSONStr("{\"a\":1}")->isObject());
    // A top-level number is accepted as a value, unlike a bare null.
    EXPECT_EQ(KsxJSONArrayExt::getDictionaryFromJSONStr("12")->toInt(), 12);
    EXPECT_TRUE(KsxJSONArrayExt::getArrayFromJSONDictStr("null", "k").isEmpty());
    // A string value is wrapped as a one-element array, and text that is a bare null gives an
    // empty array.
    EXPECT_EQ(KsxJSONArrayExt::getArrayFromJSONDictStr("{\"k\":\"v\"}", "k").size(), 1);
}

class KsxFileLibTest : public ::testing::Test
{
  protected:
    ksxtest::KsxEnvironment env{true};
};

TEST_F(KsxFileLibTest, OldFileDateBackDatesExistingFilesOnly)
{
    const QString missing = env.home() + "/missing.json";
    // A missing file gives false and is not created.
    EXPECT_FALSE(KsxFileLib::setOldFileDate(missing));
    EXPECT_FALSE(QFile::exists(missing));

    const QString path = env.home() + "/grid.json";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    ASSERT_TRUE(KsxFileLib::setOldFileDate(path));
    // The modification time is set to a fixed 1009152000 s after the Unix epoch while the content
    // stays as written.
    EXPECT_EQ(KsxFileLib::getFileModificationDate(path)->toSecsSinceEpoch(), 1009152000);
    // Reference seconds are epoch seconds less 978307200: 1009152000 - 978307200 = 30844800.
    EXPECT_DOUBLE_EQ(KsxFileLib::toReferenceSeconds(*KsxFileLib::getFileModificationDate(path)), 30844800.0);
    EXPECT_FALSE(KsxFileLib::getFileModificationDate(missing).has_value());
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "{}");
}

TEST_F(KsxFileLibTest, FolderSizeCountsEveryDepth)
{
    // A folder that does not exist has size 0.
    EXPECT_EQ(KsxFileLib::folderSize(env.home() + "/nothing"), 0u);
    QDir(env.home()).mkpath("thumbs/deeper");
    for (const auto& [name, size] :
         std::vector<std::pair<QString, int>>{{"thumbs/a", 10}, {"thumbs/deeper/b", 32}}) {
        QFile file(env.home() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    // Files at both depths, plus the size attribute of the one folder entry below the top.
    const quint64 folderEntry = static_cast<quint64>(QFileInfo(env.home() + "/thumbs/deeper").size());
    EXPECT_EQ(KsxFileLib::folderSize(env.home() + "/thumbs"), 10u + 32u + folderEntry);
}

TEST(KsxNetworkActivityIndicator, CountsOverlappingTransfers)
{
    KsxNetworkActivityIndicator::init();
    // Turning off at a count of zero leaves the count at 0, so the indicator starts hidden.
    KsxNetworkActivityIndicator::off();
    EXPECT_EQ(KsxNetworkActivityIndicator::count(), 0);
    EXPECT_FALSE(platform::Application::shared().isNetworkActivityIndicatorVisible());
    KsxNetworkActivityIndicator::on();
    KsxNetworkActivityIndicator::on();
    // The count is 1 after two ons and one off, so the indicator stays visible until the second
    // off brings it to zero.
    KsxNetworkActivityIndicator::off();
    EXPECT_TRUE(platform::Application::shared().isNetworkActivityIndicatorVisible());
    KsxNetworkActivityIndicator::off();
    EXPECT_FALSE(platform::Application::shared().isNetworkActivityIndicatorVisible());
}

TEST(KsxUIDeviceHardware, ModelCodesAndIdentity)
{
    // Model strings map to fixed codes, and a model not in the table gives 0.
    EXPECT_EQ(KsxUIDeviceHardware::platformCode("iPhone3,1"), 4);
    EXPECT_EQ(KsxUIDeviceHardware::platformCode("i386"), 9);
    EXPECT_EQ(KsxUIDeviceHardware::platformCode("Desktop1,1"), 0);
    EXPECT_FALSE(KsxUIDeviceHardware::platform().isEmpty());
    const QString id = KsxUIDeviceHardware::uniqueIdentifier();
    // The identifier is 40 characters long and the same on every call.
    EXPECT_EQ(id.size(), 40);
    EXPECT_EQ(id, KsxUIDeviceHardware::uniqueIdentifier());
}

TEST(KsxLocalizationLib, FirstPreferredLanguage)
{
    // The first preferred language is the user's setting, so "tr" ahead of "en" counts as Turkish.
    platform::Device::setPreferredLanguages({"tr", "en"});
    EXPECT_EQ(KsxLocalizationLib::getUserLanguageSetting(), "tr");
    EXPECT_TRUE(KsxLocalizationLib::isTurkishLanguageSet());
    platform::Device::setPreferredLanguages({"en"});
    EXPECT_FALSE(KsxLocalizationLib::isTurkishLanguageSet());
    // Clears the languages so later tests do not inherit them.
    platform::Device::setPreferredLanguages({});
}

TEST(KsxUtils, RetinaAndFolders)
{
    // Only the phone retina kind counts as a retina display; the tablet kind does not.
    platform::Device::setKind(platform::DeviceKind::PhoneRetina);
    EXPECT_TRUE(KsxUtils::isRetinaDisplay());
    platform::Device::setKind(platform::DeviceKind::Tablet);
    EXPECT_FALSE(KsxUtils::isRetinaDisplay());
    QImage image(4, 4, QImage::Format_ARGB32);
    EXPECT_FALSE(KsxUtils::isRetinaImage(image));
    // An image counts as retina once its device pixel ratio is 2.
    image.setDevicePixelRatio(2.0);
    EXPECT_TRUE(KsxUtils::isRetinaImage(image));
    EXPECT_EQ(KsxQuorvel::getLibVersion(), "1.4.6");
}

} // namespace
