// The inventory of registered filters over a registry store written by the
// test, and over GStreamer's registry.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "dialogs/filter_inventory.h"
#include "platform/forms/form.h"
#include "platform/media/gst_registry_view.h"
#include "support/failure_reports.h"

namespace tolvanix::test {
namespace {

using platform::RegHive;
using platform::RegValue;

// Short name for the classes-root hive, where categories, filter instances, servers and media
// objects are written.
constexpr auto kHkcr = RegHive::ClassesRoot;

QString Categories() {
    // The key under the classes root whose numbered subkeys each give one category's CLSID and
    // friendly name.
    return QString::fromLatin1(platform::kFilterCategoriesKey);
}

// A store of its own with the five lists of the dialog, and a reader that
// joins the store with whatever else a test gives.
class Inventory {
  public:
    // The test's own store always comes first; an extra source, such as a GStreamer view, is added
    // after it so the reader sees both.
    explicit Inventory(std::shared_ptr<platform::RegistrySource> more = nullptr) {
        std::vector<std::shared_ptr<platform::RegistrySource>> sources{
            std::make_shared<platform::StoreRegistrySource>(store)};
        if (more) sources.push_back(std::move(more));
        reader = std::make_unique<platform::RegistryReader>(std::move(sources));
    }

    void Set(RegHive hive, const QString& path, const QString& name, const RegValue& value) {
        // A failed write fails the test, but ASSERT_TRUE returns only from this helper, so the
        // caller goes on.
        ASSERT_TRUE(store.SetValue(hive, path, name, value));
    }
    void Text(RegHive hive, const QString& path, const QString& name, const QString& value) {
        Set(hive, path, name, RegValue::FromString(value));
    }
    void Category(const QString& sub, const QString& id, const QString& name) {
        // One numbered subkey per category; Build lists the categories in the order these subkeys
        // are walked.
        Text(kHkcr, Categories() + "\\" + sub, "CLSID", id);
        Text(kHkcr, Categories() + "\\" + sub, "FriendlyName", name);
    }
    // A filter's key as the category walks find it.
    void Filter(RegHive hive, const QString& key, const QString& id, const QString& name) {
        // A four-byte binary FilterData marks the key as a filter; the incomplete-entry test shows
        // that a key without it, or with a number or text instead, is skipped.
        Set(hive, key, "FilterData", RegValue::FromBinary(QByteArray("\x00\x00\x20\x00", 4)));
        Text(hive, key, "CLSID", id);
        Text(hive, key, "FriendlyName", name);
    }
    void Instance(const QString& category, const QString& sub, const QString& id, const QString& name) {
        // Instances under the category's own CLSID key, the first of the three places a category
        // is walked; the first test also uses the CurrentUser devenum cache and the LocalMachine
        // device classes.
        Filter(kHkcr, "CLSID\\" + category + "\\Instance\\" + sub, id, name);
    }
    void Server(const QString& id, const QString& file) {
        // The unnamed value of InprocServer32 is the path shown in the file column; a filter
        // without one shows a single blank.
        Text(kHkcr, "CLSID\\" + id + "\\InprocServer32", "", file);
    }
    void MediaObject(const QString& category, const QString& guid, const QString& name) {
        const QString key = "DirectShow\\MediaObjects\\" + guid;
        ASSERT_TRUE(
            store.CreateKey(kHkcr, "DirectShow\\MediaObjects\\Categories\\" + category + "\\" + guid));
        Set(kHkcr, key, "InputTypes", RegValue::FromBinary("in"));
        Set(kHkcr, key, "OutputTypes", RegValue::FromBinary("out"));
        // A null name leaves the unnamed value unwritten, used to build an object without a name;
        // an empty but non-null text would still be written.
        if (!name.isNull()) Text(kHkcr, key, "", name);
    }

    // Fills the two category lists and the three filter lists from the reader in one call.
    void Build() { BuildFilterInventory(*reader, classNames, classIds, names, ids, files); }
    // One text per filter row: name|id|file.
    QStringList Rows() const {
        QStringList rows;
        // The three filter lists must stay aligned row by row; a mismatch is reported before the
        // rows are joined.
        EXPECT_EQ(names.ListCount(), ids.ListCount());
        EXPECT_EQ(names.ListCount(), files.ListCount());
        for (int i = 0; i < names.ListCount(); ++i)
            rows << names.List(i) + "|" + ids.List(i) + "|" + files.List(i);
        return rows;
    }

    // Declared before the store so the folder exists when the store is built and is removed after
    // it, since members are destroyed in reverse order.
    QTemporaryDir temp;
    platform::RegistryStore store{temp.filePath("registry")};
    std::unique_ptr<platform::RegistryReader> reader;
    // Parent form that the five list boxes are created on.
    platform::forms::Form form{"InventoryHost"};
    ListBox classNames{&form, "ListDeviceClassName"};
    ListBox classIds{&form, "ListDeviceClassID"};
    ListBox names{&form, "ListRegistFilterName"};
    ListBox ids{&form, "ListRegistFilterID"};
    ListBox files{&form, "ListRegistFilterFile"};
};

TEST(FilterInventory, WalksEachCategoryInItsThreePlacesThenTheMediaObjects) {
    Inventory inv;
    inv.Category("1", "{CAT-A}", "Audio Renderers");
    inv.Category("2", "{CAT-B}", "Video Capture Sources");
    inv.Instance("{CAT-A}", "one", "{F1}", "Alpha");
    inv.Server("{F1}", "/usr/lib/alpha.so");
    inv.Filter(RegHive::CurrentUser, "Software\\Microsoft\\ActiveMovie\\devenum\\{CAT-A}\\cached", "{F2}",
               "Beta");
    const QString devices = "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{CAT-B}\\";
    // A device with its own parameters: its subkeys are not looked at.
    inv.Filter(RegHive::LocalMachine, devices + "dev1\\Device Parameters", "{F3}", "Gamma");
    inv.Filter(RegHive::LocalMachine, devices + "dev1\\inner\\Device Parameters", "{F9}", "Never");
    inv.Filter(RegHive::LocalMachine, devices + "dev2\\port\\Device Parameters", "{F4}", "Delta");
    // The GUID has no braces; the listed id and the server looked up are both "{abc-1}".
    inv.MediaObject("mc1", "abc-1", "Echo");
    inv.Server("{abc-1}", "/usr/lib/echo.so");

    inv.Build();
    EXPECT_EQ(inv.classNames.items(), QStringList({"Audio Renderers", "Video Capture Sources"}));
    EXPECT_EQ(inv.classIds.items(), QStringList({"{CAT-A}", "{CAT-B}"}));
    // Order: each category's instances, then the CurrentUser cache, then the LocalMachine devices,
    // and finally the media objects; only Alpha and Echo have a server.
    EXPECT_EQ(inv.Rows(), QStringList({"Alpha|{F1}|/usr/lib/alpha.so", "Beta|{F2}| ", "Gamma|{F3}| ",
                                       "Delta|{F4}| ", "Echo|{abc-1}|/usr/lib/echo.so"}));
    // Every key the walk opened has been closed again.
    EXPECT_EQ(inv.reader->OpenKeyCount(), 0);
}

TEST(FilterInventory, AnEntryIsSkippedOnlyWhenItsIdAndItsNameAreBothListed) {
    struct Case {
        const char* what;
        std::vector<std::array<const char*, 3>> instances;  // category, id, name
        QStringList rows;
    };
    // A row is skipped when its id is already listed in some row and its name in some row, not
    // necessarily the same one; in the last case both "{ABCD}" and "p" match despite differing in
    // case.
    const Case cases[] = {
        {"in two categories alike", {{"{CAT-A}", "{X}", "Same"}, {"{CAT-B}", "{X}", "Same"}}, {"Same|{X}| "}},
        {"one name, two ids",
         {{"{CAT-A}", "{X1}", "Name"}, {"{CAT-A}", "{X2}", "Name"}},
         {"Name|{X1}| ", "Name|{X2}| "}},
        {"id and name listed in other rows",
         {{"{CAT-A}", "{I1}", "N1"}, {"{CAT-A}", "{I2}", "N2"}, {"{CAT-B}", "{I1}", "N2"}},
         {"N1|{I1}| ", "N2|{I2}| "}},
        {"ids ignore case", {{"{CAT-A}", "{abcd}", "P"}, {"{CAT-B}", "{ABCD}", "p"}}, {"P|{abcd}| "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inventory inv;
        inv.Category("1", "{CAT-A}", "A");
        inv.Category("2", "{CAT-B}", "B");
        int n = 0;
        // Subkeys named 0, 1, 2 in the order the case lists them.
        for (const auto& [category, id, name] : c.instances)
            inv.Instance(category, QString::number(n++), id, name);
        inv.Build();
        EXPECT_EQ(inv.Rows(), c.rows);
    }
}

TEST(FilterInventory, IncompleteEntriesAddNothing) {
    using Setup = std::function<void(Inventory&)>;
    const QString bad = "CLSID\\{CAT-A}\\Instance\\0bad";
    const QString object = "DirectShow\\MediaObjects\\dmo";
    // Each setup breaks one part of an otherwise complete entry placed next to a good one; every
    // case must leave exactly the good row.
    const std::vector<std::pair<const char*, Setup>> cases = {
        {"no FilterData",
         [&](Inventory& i) {
             i.Text(kHkcr, bad, "CLSID", "{B}");
             i.Text(kHkcr, bad, "FriendlyName", "Bad");
         }},
        {"FilterData a number",
         [&](Inventory& i) {
             i.Instance("{CAT-A}", "0bad", "{B}", "Bad");
             // Overwrites the binary FilterData with a DWORD, so the value exists but has the
             // wrong type.
             i.Set(kHkcr, bad, "FilterData", RegValue::FromDword(3));
         }},
        {"FilterData a text",
         [&](Inventory& i) {
             i.Instance("{CAT-A}", "0bad", "{B}", "Bad");
             i.Text(kHkcr, bad, "FilterData", "data");
         }},
        {"blank id", [&](Inventory& i) { i.Instance("{CAT-A}", "0bad", "  ", "Bad"); }},
        {"no name",
         [&](Inventory& i) {
             i.Instance("{CAT-A}", "0bad", "{B}", "Bad");
             ASSERT_TRUE(i.store.DeleteValue(kHkcr, bad, "FriendlyName"));
         }},
        {"media object without InputTypes",
         [&](Inventory& i) {
             i.MediaObject("mc", "dmo", "Bad");
             i.Server("{dmo}", "/x.so");
             ASSERT_TRUE(i.store.DeleteValue(kHkcr, object, "InputTypes"));
         }},
        {"media object with OutputTypes a number",
         [&](Inventory& i) {
             i.MediaObject("mc", "dmo", "Bad");
             i.Server("{dmo}", "/x.so");
             i.Set(kHkcr, object, "OutputTypes", RegValue::FromDword(1));
         }},
        {"media object without a name",
         [&](Inventory& i) {
             i.MediaObject("mc", "dmo", QString());
             i.Server("{dmo}", "/x.so");
         }},
        {"media object without a server", [&](Inventory& i) { i.MediaObject("mc", "dmo", "Bad"); }},
    };
    for (const auto& [what, setup] : cases) {
        SCOPED_TRACE(what);
        Inventory inv;
        inv.Category("1", "{CAT-A}", "A");
        inv.Instance("{CAT-A}", "1good", "{G}", "Good");
        setup(inv);
        inv.Build();
        EXPECT_EQ(inv.Rows(), QStringList({"Good|{G}| "}));
    }

    // An empty server path is kept for a media object, with no blank put in.
    Inventory inv;
    // Unlike a filter without a server, which shows " ", a media object with an empty server path
    // keeps the empty text.
    inv.MediaObject("mc", "{dmo}", "Echo");
    inv.Server("{dmo}", "");
    inv.Build();
    EXPECT_EQ(inv.Rows(), QStringList({"Echo|{dmo}|"}));
}

TEST(FilterInventory, AnErrorEndsOnlyTheRoutineItHappensIn) {
    Inventory inv;
    inv.Category("1", "{CAT-A}", "A");
    inv.Instance("{CAT-A}", "a", "{A}", "First");
    // A text that fills its buffer without a NUL: this entry is lost, the
    // walk goes on.
    inv.Instance("{CAT-A}", "b", "{B}", "Lost");
    // 1024 bytes of 'x' with no terminator, put in place of the CLSID text.
    inv.Set(kHkcr, "CLSID\\{CAT-A}\\Instance\\b", "CLSID", RegValue::FromBinary(QByteArray(1024, 'x')));
    inv.Instance("{CAT-A}", "c", "{C}", "Third");
    // A subkey name too long for the buffer ends that walk; the next place
    // of the category is still walked.
    inv.Instance("{CAT-A}", "d" + QString(1100, 'd'), "{D}", "Long");
    inv.Instance("{CAT-A}", "e", "{E}", "AfterTheLongOne");
    inv.Filter(RegHive::CurrentUser, "Software\\Microsoft\\ActiveMovie\\devenum\\{CAT-A}\\x", "{F}",
               "Cached");

    // Collects the failure reports made during Build so they can be checked instead of failing the
    // test.
    test::ExpectedFailures failures;
    inv.Build();
    // Lost and everything after the long name, including AfterTheLongOne, are missing, Third
    // survived the first error, and the CurrentUser place still yields Cached.
    EXPECT_EQ(inv.Rows(), QStringList({"First|{A}| ", "Third|{C}| ", "Cached|{F}| "}));
    EXPECT_EQ(inv.reader->OpenKeyCount(), 0);
    // Each error is in the log with the routine it ended.
    const QStringList lines = failures.Lines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("AddRegisteredFilter (filter_inventory.cpp:")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(": registry text without its end")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("AddSubKeyFilters (filter_inventory.cpp:")) << lines[1].toStdString();
    // The long subkey is reported as number 3, counting from 0 after a, b and c.
    EXPECT_TRUE(lines[1].contains(": subkey 3 unreadable, error ")) << lines[1].toStdString();
}

TEST(FilterInventory, WithoutTheCategoryKeyOnlyMediaObjectsAreListed) {
    Inventory inv;
    // The instance exists but no category names {CAT-A}, so it is never reached.
    inv.Instance("{CAT-A}", "a", "{A}", "Unreached");
    inv.MediaObject("mc", "m1", "Echo");
    inv.Server("{m1}", "/e.so");
    inv.Build();
    EXPECT_EQ(inv.classIds.ListCount(), 0);
    EXPECT_EQ(inv.Rows(), QStringList({"Echo|{m1}|/e.so"}));
}

TEST(FilterInventory, GuidBracesAreAddedOnlyWhereMissing) {
    // A brace is added only on a side that lacks one; an empty text gives "{}".
    for (const char* text : {"1234-AB", "{1234-AB}", "{1234-AB", "1234-AB}"})
        EXPECT_EQ(AddGuidBraces(text), "{1234-AB}") << text;
    EXPECT_EQ(AddGuidBraces(""), "{}");
}

// --- GStreamer's registry --------------------------------------------------------

int RowOf(const ListBox& list, const QString& text) {
    // -1 when the text is not in the list.
    return list.items().indexOf(text);
}

TEST(FilterInventory, AProcessRegistryListsEveryFactoryByClassWithItsPluginFile) {
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    // The GStreamer view comes after the test's empty store, so it alone supplies the rows.
    Inventory inv(platform::MakeGstRegistryView());
    inv.Build();
    EXPECT_EQ(inv.reader->OpenKeyCount(), 0);

    // One category per factory class, named and identified by it.
    const int sinks = RowOf(inv.classIds, "Sink");
    ASSERT_GE(sinks, 0);
    EXPECT_EQ(inv.classNames.List(sinks), "Sink");
    EXPECT_GE(RowOf(inv.classIds, "Codec/Decoder/Video"), 0);

    // In GStreamer rows the id column holds the factory name and the name column its long name.
    const int fake = RowOf(inv.ids, "fakesink");
    ASSERT_GE(fake, 0);
    EXPECT_EQ(inv.names.List(fake), "Fake Sink");
    EXPECT_EQ(QFileInfo(inv.files.List(fake)).fileName(), "libgstcoreelements.so");
    EXPECT_TRUE(QFileInfo::exists(inv.files.List(fake)));
    // Elements built into GStreamer itself come from no file.
    const int bin = RowOf(inv.ids, "bin");
    ASSERT_GE(bin, 0);
    EXPECT_EQ(inv.files.List(bin), " ");
}

TEST(FilterInventory, APrivateRegistryListsOnlyWhatWasScannedIntoIt) {
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    // Finds the installed coreelements plugin file, to link into an otherwise empty folder.
    GstPlugin* core = gst_registry_find_plugin(gst_registry_get(), "coreelements");
    ASSERT_NE(core, nullptr);
    const QString coreFile = QString::fromUtf8(gst_plugin_get_filename(core));
    // The file name was copied into a QString before the plugin reference is dropped.
    gst_object_unref(core);

    QTemporaryDir plugins;
    const QString linked = plugins.filePath("libgstcoreelements.so");
    // A symbolic link, so the scanned registry records the link's path instead of the original
    // file.
    ASSERT_TRUE(QFile::link(coreFile, linked));
    // A new registry, not the process default; gst_object_ref_sink takes ownership of its floating
    // reference.
    GstRegistry* registry = GST_REGISTRY(gst_object_ref_sink(g_object_new(GST_TYPE_REGISTRY, nullptr)));
    gst_registry_scan_path(registry, plugins.path().toUtf8().constData());
    Inventory inv(platform::MakeGstRegistryView(registry));
    gst_object_unref(registry);
    inv.Build();

    const int fake = RowOf(inv.names, "Fake Sink");
    ASSERT_GE(fake, 0);
    EXPECT_EQ(inv.ids.List(fake), "fakesink");
    EXPECT_EQ(inv.files.List(fake), linked);
    // Only what the scan found is listed: no elements built into GStreamer and no decoder class
    // from other plugins.
    EXPECT_EQ(RowOf(inv.ids, "bin"), -1);
    EXPECT_EQ(RowOf(inv.classIds, "Codec/Decoder/Video"), -1);
    // Every row comes from the linked file.
    for (const QString& file : inv.files.items()) EXPECT_EQ(file, linked);
}

}  // namespace
}  // namespace tolvanix::test
