/*
 * Tests TAutoIni, which walks the forms from a FormRegistry and turns their named controls into a
 * table of entries. Each entry pairs an INI section, cut from the form's name, with a control. The
 * store saves each control's value under the control's name and loads it back, clamped to the
 * control's range. Every test uses the TestForm fixture, whose form SetUp registers while also
 * pointing the store at a temporary configuration directory and program path. CollectControls must
 * run before saving or loading, because both of those steps work only on the collected table. The
 * tests also pin how the file location, extension, case-insensitive lookup and write failures
 * behave.
 */
#include "formstore/TAutoIni.h"
#include "common/FileContents.h"
#include "common/UserError.h"
#include "formstore/FormRegistry.h"
#include "formstore/TRadioGroup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <sys/resource.h>

// gtest looks for a PrintTo overload next to the printed type, so failure messages show QString
// values as quoted UTF-8 instead of raw bytes.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace fm {
namespace {

// A form with one control of each kind in a panel, plus controls that must never be registered: an unnamed
// edit, a Qt-internal check box, and the line edits inside the spin box and the editable combo box.
// A named edit in an unnamed container registers. Tags are 1..8 in creation order; EditNested has none.
struct TestForm {
    // The form owns every widget and the store through Qt parenting, so resetting this pointer
    // destroys them all.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TAutoIni* store;
    QLineEdit* edit;
    QCheckBox* check;
    QRadioButton* radioA;
    QRadioButton* radioB;
    TRadioGroup* group;
    QScrollBar* scroll;
    QSpinBox* spin;
    QComboBox* combo;
    QLineEdit* nested;

    explicit TestForm(const QString& name = QStringLiteral("TestForm"))
    {
        form->setObjectName(name);
        store = new TAutoIni(form.get());
        auto* panel = new QWidget(form.get());
        panel->setObjectName(QStringLiteral("Panel"));
        // named sets the object name and the dynamic "Tag" property, which the tag filter reads.
        edit = named(new QLineEdit(QStringLiteral("start"), panel), "EditA", 1);
        check = named(new QCheckBox(panel), "CheckBoxA", 2);
        radioA = named(new QRadioButton(panel), "RadioA", 3);
        radioB = named(new QRadioButton(panel), "RadioB", 4);
        group = named(new TRadioGroup(panel), "RadioGroupA", 5);
        group->SetItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        scroll = named(new QScrollBar(panel), "ScrollBarA", 6);
        scroll->setRange(-100, 100);
        spin = named(new QSpinBox(panel), "SpinEditA", 7);
        spin->setRange(-10, 10);
        combo = named(new QComboBox(panel), "ComboBoxA", 8);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        combo->setEditable(true);
        // An edit left without a name, which the store must never collect.
        new QLineEdit(panel);
        new QCheckBox(QStringLiteral("internal"), panel);
        // The check box made on the line above is the last check-box child of panel, and its
        // Qt-internal name keeps it out of the table.
        panel->findChildren<QCheckBox*>().last()->setObjectName(QStringLiteral("qt_internal"));
        // An unnamed container. The named edit inside it still registers, and since it has no Tag,
        // the tag filter treats it as 0.
        auto* box = new QWidget(panel);
        nested = new QLineEdit(box);
        nested->setObjectName(QStringLiteral("EditNested"));
    }

    template <typename W> static W* named(W* widget, const char* name, int tag)
    {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setProperty("Tag", tag);
        return widget;
    }
};

// This is the collection order the tests expect. EditNested comes last because its container was
// created after every other control.
const QStringList AllNames = {"EditA",      "CheckBoxA", "RadioA",    "RadioB",    "RadioGroupA",
                              "ScrollBarA", "SpinEditA", "ComboBoxA", "EditNested"};

QStringList entryNames(const TAutoIni& store)
{
    QStringList names;
    for (const TAutoIniEntry& entry : store.Entries())
        names << entry.Control->objectName();
    return names;
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// The non-empty lines of a file, whatever its line ends.
QStringList fileLines(const QString& path)
{
    // Splitting on runs of CR and LF makes CRLF and LF files compare the same and drops blank
    // lines.
    return QString::fromUtf8(fmtest::ReadAll(path))
        .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

class TAutoIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // path() needs the temporary directory, so SetUp stops here if the directory could not be
        // made.
        ASSERT_TRUE(m_dir.isValid());
        registry.Register(f.form.get());
        f.store->SetFormRegistry(&registry);
        f.store->SetConfigDirectory(path("config"));
        f.store->SetProgramFilePath(path("app/program"));
    }

    // Resolves names inside the temporary directory, so each test reads and writes only its own
    // files.
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    QTemporaryDir m_dir;
    FormRegistry registry;
    TestForm f;
};
TEST_F(TAutoIniTest, CollectsNamedControlsDepthFirstInCreationOrder)
{
    f.store->CollectControls();
    EXPECT_EQ(entryNames(*f.store), AllNames);
    for (const TAutoIniEntry& entry : f.store->Entries()) {
        // Every entry of the single registered form takes the form's name as its section, with "0"
        // as the default text.
        EXPECT_EQ(entry.Section, QStringLiteral("TestForm"));
        EXPECT_EQ(entry.DefaultIndex, QStringLiteral("0"));
    }
    // Collecting again rebuilds the table rather than appending.
    f.store->CollectControls();
    EXPECT_EQ(f.store->EntryCount(), AllNames.size());
}

TEST_F(TAutoIniTest, EachSwitchExcludesOnlyItsKind)
{
    // Each case names one switch as a member-function pointer, together with the controls that
    // switch must remove from the table.
    const struct {
        void (TAutoIni::*setter)(bool);
        QStringList excluded;
    } cases[] = {
        {&TAutoIni::SetSave_TEdit, {"EditA", "EditNested"}},
        {&TAutoIni::SetSave_TCheckBox, {"CheckBoxA"}},
        {&TAutoIni::SetSave_TRadioButton, {"RadioA", "RadioB"}},
        {&TAutoIni::SetSave_TRadioGroup, {"RadioGroupA"}},
        {&TAutoIni::SetSave_TScrollBar, {"ScrollBarA"}},
        {&TAutoIni::SetSave_TSpinEdit, {"SpinEditA"}},
        {&TAutoIni::SetSave_TComboBox, {"ComboBoxA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.excluded.join(',').toStdString());
        // A fresh store per case ensures that only one switch is off. No config directory is set,
        // because collecting does not need one.
        TAutoIni store(f.form.get());
        store.SetFormRegistry(&registry);
        (store.*c.setter)(false);
        store.CollectControls();
        QStringList expected = AllNames;
        for (const QString& name : c.excluded)
            expected.removeAll(name);
        EXPECT_EQ(entryNames(store), expected);
    }
}

// The name filter is a case-sensitive substring match, so "radio" finds nothing and "A" skips
// RadioB and EditNested. An empty selection with name filtering selects none. The tag range is
// inclusive, a reversed range is empty, and a missing Tag counts as 0. With both filters on, a
// control must pass both, so RadioA with tag 3 drops out of 4..8.
TEST_F(TAutoIniTest, NameAndTagFiltersSelectControls)
{
    const struct {
        bool byName;
        QString selection;
        bool byTag;
        int32_t first, last;
        QStringList expected;
    } cases[] = {
        {false, "", false, 0, 0, AllNames},
        {true, "", false, 0, 0, {}},
        {true, "Radio", false, 0, 0, {"RadioA", "RadioB", "RadioGroupA"}},
        {true, "radio", false, 0, 0, {}},
        {true,
         "A",
         false,
         0,
         0,
         {"EditA", "CheckBoxA", "RadioA", "RadioGroupA", "ScrollBarA", "SpinEditA", "ComboBoxA"}},
        {false, "", true, 3, 5, {"RadioA", "RadioB", "RadioGroupA"}},
        {false, "", true, 5, 3, {}},
        {false, "", true, 0, 0, {"EditNested"}},
        {false, "", true, std::numeric_limits<int32_t>::min(), 1, {"EditA", "EditNested"}},
        {true, "Radio", true, 4, 8, {"RadioB", "RadioGroupA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection.toStdString() + " " + std::to_string(c.first) + ".." +
                     std::to_string(c.last));
        // The store keeps these settings between cases, so every case sets all five.
        f.store->SetSelectByName(c.byName);
        f.store->SetNameSelection(c.selection);
        f.store->SetTagSelection(c.byTag);
        f.store->SetTagFirstSelection(c.first);
        f.store->SetTagLastSelection(c.last);
        f.store->CollectControls();
        EXPECT_EQ(entryNames(*f.store), c.expected);
    }
}

TEST_F(TAutoIniTest, FormsComeFromTheRegistryOrUseActualForm)
{
    TestForm second(QStringLiteral("SecondForm"));
    registry.Register(second.form.get());
    // Registering a form that is already registered changes nothing, so TestForm's entries stay
    // ahead of SecondForm's.
    registry.Register(f.form.get()); // already registered: keeps its place
    f.store->CollectControls();
    ASSERT_EQ(f.store->EntryCount(), 2 * AllNames.size());
    EXPECT_EQ(f.store->Entries().front().Section, QStringLiteral("TestForm"));
    EXPECT_EQ(f.store->Entries().back().Section, QStringLiteral("SecondForm"));

    // With UseActualForm on, only the store's own form is walked, even though the registry holds
    // two forms.
    f.store->SetUseActualForm(true);
    f.store->CollectControls();
    EXPECT_EQ(entryNames(*f.store), AllNames);
    EXPECT_EQ(f.store->Entries().back().Control.data(), static_cast<QWidget*>(f.nested));

    // A destroyed form drops out of the registry by itself.
    f.store->SetUseActualForm(false);
    // Destroying the second form must shrink the next collection back to one form's entries.
    second.form.reset();
    f.store->CollectControls();
    EXPECT_EQ(f.store->EntryCount(), AllNames.size());
}

TEST_F(TAutoIniTest, WithoutRegisteredFormsTopLevelWindowsAreTakenByName)
{
    // Forms are created as TestForm, BForm, AForm, but with an empty registry the sections come
    // out sorted by name.
    TestForm b(QStringLiteral("BForm"));
    TestForm a(QStringLiteral("AForm"));
    FormRegistry empty;
    f.store->SetFormRegistry(&empty);
    f.store->CollectControls();
    QStringList sections;
    for (const TAutoIniEntry& entry : f.store->Entries())
        if (!sections.contains(entry.Section))
            sections << entry.Section;
    EXPECT_EQ(sections, (QStringList{"AForm", "BForm", "TestForm"}));
}

TEST_F(TAutoIniTest, SectionIsCutTo30CharactersAndSharedByFormsAgreeingInThem)
{
    // The prefix is 30 characters long and starts with a non-ASCII letter, so the cut counts
    // characters, not UTF-8 bytes.
    const QString prefix = QStringLiteral("Ä23456789012345678901234567890");
    TestForm one(prefix + QStringLiteral("One"));
    TestForm two(prefix + QStringLiteral("Two"));
    two.edit->setObjectName(QStringLiteral("EditTwo"));
    FormRegistry both;
    both.Register(one.form.get());
    both.Register(two.form.get());
    one.store->SetFormRegistry(&both);
    // With a tag range of 0..1, each form contributes EditA or EditTwo plus EditNested, which
    // makes four entries.
    one.store->SetTagSelection(true); // the edits only
    one.store->SetTagLastSelection(1);
    one.store->CollectControls();
    ASSERT_EQ(one.store->EntryCount(), 4);
    for (const TAutoIniEntry& entry : one.store->Entries())
        EXPECT_EQ(entry.Section, prefix);

    one.edit->setText(QStringLiteral("one"));
    two.edit->setText(QStringLiteral("two"));
    one.store->SaveToFile(path("shared.ini"));
    // The two EditNested entries share one key in the shared section, so the key is written only
    // once and the file has three keys for four entries.
    EXPECT_EQ(fileLines(path("shared.ini")),
              (QStringList{"[" + prefix + "]", "EditA=one", "EditNested=", "EditTwo=two"}));
}

TEST_F(TAutoIniTest, WritesEachKindInEntryOrderAndReadsItBack)
{
    // The text contains '=' and ';', which must survive the round trip because only the first '='
    // divides key from value.
    f.edit->setText(QStringLiteral(" text = with ; signs "));
    f.check->setChecked(true);
    f.radioB->setChecked(true);
    f.group->SetItemIndex(2);
    f.scroll->setValue(-42);
    f.spin->setValue(-7);
    f.combo->setCurrentIndex(1);
    f.nested->setText(QStringLiteral("Grüße"));
    f.store->CollectControls();
    f.store->SaveToFile(path("all.ini"));
    // Radio buttons are saved one by one as 0 or 1. The group and the combo box save their index
    // rather than their text, and umlauts are written as UTF-8.
    EXPECT_EQ(
        fileLines(path("all.ini")),
        (QStringList{"[TestForm]", "EditA= text = with ; signs ", "CheckBoxA=1", "RadioA=0", "RadioB=1",
                     "RadioGroupA=2", "ScrollBarA=-42", "SpinEditA=-7", "ComboBoxA=1", "EditNested=Grüße"}));

    // Every control is changed before loading, so each check proves that the value came from the
    // file.
    f.edit->setText(QStringLiteral("changed"));
    f.check->setChecked(false);
    f.radioA->setChecked(true);
    f.group->SetItemIndex(-1);
    f.scroll->setValue(5);
    f.spin->setValue(5);
    f.combo->setCurrentIndex(2);
    f.nested->clear();
    f.store->LoadFromFile(path("all.ini"));
    EXPECT_EQ(f.check->isChecked(), true);
    EXPECT_FALSE(f.radioA->isChecked());
    EXPECT_TRUE(f.radioB->isChecked());
    EXPECT_EQ(f.group->ItemIndex(), 2);
    EXPECT_EQ(f.scroll->value(), -42);
    EXPECT_EQ(f.spin->value(), -7);
    EXPECT_EQ(f.combo->currentIndex(), 1);
    EXPECT_EQ(f.nested->text(), QStringLiteral("Grüße"));
    // Texts with blanks at their ends are the one thing the format does not carry back.
    EXPECT_EQ(f.edit->text(), QStringLiteral("text = with ; signs"));
}

// The entry keeps the control itself, so renaming after collecting changes the key that gets
// written.
TEST_F(TAutoIniTest, KeyIsTheControlsNameAtTheTimeOfWriting)
{
    f.store->SetTagSelection(true);
    f.store->SetTagFirstSelection(1);
    f.store->SetTagLastSelection(1);
    f.store->CollectControls();
    f.edit->setObjectName(QStringLiteral("Renamed"));
    f.store->SaveToFile(path("renamed.ini"));
    EXPECT_EQ(fileLines(path("renamed.ini")), (QStringList{"[TestForm]", "Renamed=start"}));
}

TEST_F(TAutoIniTest, WritingKeepsOtherSectionsAndKeys)
{
    // The file uses CRLF and already holds another section and a foreign key, and both must
    // survive the rewrite.
    writeFile(path("keep.ini"), "[Other]\r\nA=1\r\n[TestForm]\r\nForeign=9\r\nEditA=old\r\n");
    f.store->SetTagSelection(true);
    f.store->SetTagFirstSelection(1);
    f.store->SetTagLastSelection(1);
    f.store->CollectControls();
    f.store->SaveToFile(path("keep.ini"));
    EXPECT_EQ(fileLines(path("keep.ini")),
              (QStringList{"[Other]", "A=1", "[TestForm]", "Foreign=9", "EditA=start"}));
}

// Missing keys make each control take the text "0", clamped into its range. The edit therefore
// shows "0", while the scroll bar (10..100) and the spin box (5..10) take their lower bounds.
TEST_F(TAutoIniTest, MissingSectionOrKeysGiveEachKindsDefaultWithinItsRange)
{
    const struct {
        const char* name;
        QByteArray text;
    } files[] = {{"no section", "[Other]\nEditA=x\n"}, {"no keys", "[TestForm]\nUnrelated=1\n"}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        writeFile(path("defaults.ini"), file.text);
        f.edit->setText(QStringLiteral("kept?"));
        f.check->setChecked(true);
        f.radioA->setChecked(true);
        f.group->SetItemIndex(2);
        // The ranges are set before collecting and loading, so the clamp is checked against these
        // bounds.
        f.scroll->setRange(10, 100);
        f.scroll->setValue(50);
        f.spin->setRange(5, 10);
        f.spin->setValue(8);
        f.combo->setCurrentIndex(2);
        f.store->CollectControls();
        f.store->LoadFromFile(path("defaults.ini"));
        EXPECT_EQ(f.edit->text(), QStringLiteral("0"));
        EXPECT_FALSE(f.check->isChecked());
        EXPECT_FALSE(f.radioA->isChecked());
        EXPECT_FALSE(f.radioB->isChecked());
        EXPECT_EQ(f.group->ItemIndex(), 0);
        EXPECT_EQ(f.scroll->value(), 10);
        EXPECT_EQ(f.spin->value(), 5);
        EXPECT_EQ(f.combo->currentIndex(), 0);
    }
}

// Scroll bars and spin boxes clamp to their bounds. A combo index past either end gives -1, with
// no item chosen. For the radio group, 9 clamps down to the last index, 2, while -5 gives -1.
TEST_F(TAutoIniTest, ValuesAreKeptWithinEachControlsRange)
{
    const struct {
        const char* key;
        const char* value;
        std::function<int()> read;
        int expected;
    } cases[] = {
        {"ScrollBarA", "500", [&] { return f.scroll->value(); }, 100},
        {"ScrollBarA", "-500", [&] { return f.scroll->value(); }, -100},
        {"SpinEditA", "-50", [&] { return f.spin->value(); }, -10},
        {"ComboBoxA", "3", [&] { return f.combo->currentIndex(); }, -1},
        {"ComboBoxA", "-2", [&] { return f.combo->currentIndex(); }, -1},
        {"RadioGroupA", "9", [&] { return f.group->ItemIndex(); }, 2},
        {"RadioGroupA", "-5", [&] { return f.group->ItemIndex(); }, -1},
    };
    f.store->CollectControls();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Resetting the group and combo to 1 before each load makes a fall to -1 or a change to 2
        // visible.
        f.group->SetItemIndex(1);
        f.combo->setCurrentIndex(1);
        writeFile(path("range.ini"), QByteArray("[TestForm]\n") + c.key + "=" + c.value + "\n");
        f.store->LoadFromFile(path("range.ini"));
        EXPECT_EQ(c.read(), c.expected);
    }
}

// Equal bounds mean no limit to the loaded value: -123456 is taken although the range is 3..3.
TEST_F(TAutoIniTest, SpinEditWithEqualBoundsTakesAnyValue)
{
    f.spin->setRange(3, 3);
    f.store->CollectControls();
    writeFile(path("spin.ini"), "[TestForm]\nSpinEditA=-123456\n");
    f.store->LoadFromFile(path("spin.ini"));
    EXPECT_EQ(f.spin->value(), -123456);
}

// Hex is accepted after '$', 'x', '0x' or '0X', and a leading '+' or leading blanks are allowed.
// Values must fit 32 bits, and '$FFFFFFFF' reads as -1. An overflow, trailing characters, an empty
// text or a prefix alone give the default 0.
TEST_F(TAutoIniTest, InvalidIntegerAndFlagTextsGiveTheDefault)
{
    const struct {
        QByteArray text;
        int expected; // 0 is the default
    } integers[] = {
        {"$1F", 31},
        {"x1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"+7", 7},
        {"  -12", -12},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483647", std::numeric_limits<int>::max()},
        {"$FFFFFFFF", -1},
        {"2147483648", 0},
        {"12a", 0},
        {"- 1", 0},
        {"", 0},
        {"$", 0},
        {"0x", 0},
        {"1.5", 0},
        {"$100000000", 0},
    };
    // The full int range keeps clamping from hiding what the parser returned. The value 99 then
    // shows whether the default replaced it.
    f.scroll->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    f.store->CollectControls();
    for (const auto& c : integers) {
        SCOPED_TRACE(c.text.toStdString());
        f.scroll->setValue(99);
        writeFile(path("int.ini"), "[TestForm]\nScrollBarA=" + c.text + "\n");
        f.store->LoadFromFile(path("int.ini"));
        EXPECT_EQ(f.scroll->value(), c.expected);
    }

    const struct {
        QByteArray text;
        bool checked;
    } flags[] = {{"1", true},     {"-1", true},   {"2", true}, {"0x10", true}, {"0", false},
                 {"true", false}, {"yes", false}, {"", false}, {"$0", false}};
    for (const auto& c : flags) {
        SCOPED_TRACE(c.text.toStdString());
        f.check->setChecked(!c.checked);
        writeFile(path("flag.ini"), "[TestForm]\nCheckBoxA=" + c.text + "\n");
        f.store->LoadFromFile(path("flag.ini"));
        EXPECT_EQ(f.check->isChecked(), c.checked);
    }
}

TEST_F(TAutoIniTest, EmptyValueEmptiesAnEdit)
{
    // A present but empty key empties the edit rather than giving it the default "0".
    writeFile(path("empty.ini"), "[TestForm]\nEditA=\n");
    f.store->CollectControls();
    f.store->LoadFromFile(path("empty.ini"));
    EXPECT_EQ(f.edit->text(), QString());
}

TEST_F(TAutoIniTest, CheckBoxFiresOnlyInTheLoadThatChangesIt)
{
    writeFile(path("check.ini"), "[TestForm]\nCheckBoxA=1\n");
    f.store->CollectControls();
    // The spy counts toggled across both loads, and the second load, which changes nothing, must
    // not emit it again.
    QSignalSpy toggled(f.check, &QCheckBox::toggled);
    f.store->LoadFromFile(path("check.ini"));
    EXPECT_EQ(toggled.count(), 1);
    f.store->LoadFromFile(path("check.ini"));
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_TRUE(f.check->isChecked());
}

TEST_F(TAutoIniTest, CheckingARadioButtonClearsItsSiblings)
{
    const struct {
        QByteArray text;
        bool before; // RadioA checked before loading, else RadioB
        // When both buttons are 1, the later key, RadioB, wins. When both are 0, loading unchecks
        // both, even though the buttons are auto-exclusive.
        bool a, b;
    } cases[] = {
        {"RadioA=0\nRadioB=1\n", true, false, true},
        {"RadioA=1\nRadioB=0\n", false, true, false},
        {"RadioA=1\nRadioB=1\n", true, false, true}, // the later one wins
        {"RadioA=0\nRadioB=0\n", true, false, false},
    };
    f.store->CollectControls();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        (c.before ? f.radioA : f.radioB)->setChecked(true);
        writeFile(path("radio.ini"), "[TestForm]\n" + c.text);
        f.store->LoadFromFile(path("radio.ini"));
        EXPECT_EQ(f.radioA->isChecked(), c.a);
        EXPECT_EQ(f.radioB->isChecked(), c.b);
    }
    // Auto-exclusivity survives the restore.
    f.radioA->setChecked(true);
    f.radioB->setChecked(true);
    EXPECT_FALSE(f.radioA->isChecked());
}

TEST_F(TAutoIniTest, InactiveStoreLeavesTableFileAndControlsAlone)
{
    // Collecting while active fills the table, and the inactive store must then keep it, even with
    // TEdit saving switched off.
    f.store->CollectControls();
    QDir().mkpath(path("config"));
    writeFile(path("config/Store.ini"), "[TestForm]\nEditA=from file\n");
    const QByteArray before = fmtest::ReadAll(path("config/Store.ini"));
    f.store->SetIniFilename(QStringLiteral("Store.ini"));
    f.store->SetActive(false);
    f.store->SetSave_TEdit(false);
    f.store->CollectControls();
    EXPECT_EQ(f.store->EntryCount(), AllNames.size());
    f.edit->setText(QStringLiteral("typed"));
    // While inactive, no save or load may touch a file or a control, including the explicit-path
    // calls.
    f.store->Save();
    f.store->SaveToFile(path("config/Store.ini"));
    f.store->SaveToFile(path("other.ini"));
    f.store->Load();
    f.store->LoadFromFile(path("config/Store.ini"));
    EXPECT_EQ(fmtest::ReadAll(path("config/Store.ini")), before);
    EXPECT_FALSE(QFileInfo::exists(path("other.ini")));
    EXPECT_EQ(f.edit->text(), QStringLiteral("typed"));

    // After reactivation, the table collected earlier still holds EditA, so Load restores it from
    // config/Store.ini.
    f.store->SetActive(true);
    f.store->Load();
    EXPECT_EQ(f.edit->text(), QStringLiteral("from file"));
}

TEST_F(TAutoIniTest, NoFileOrADirectoryChangesNothing)
{
    f.store->CollectControls();
    // A directory named like the INI file counts as no file.
    QDir().mkpath(path("dir.ini"));
    for (const QString& p : {path("missing.ini"), path("dir.ini")}) {
        f.store->LoadFromFile(p);
        EXPECT_EQ(f.edit->text(), QStringLiteral("start"));
    }
    f.store->SetIniFilename(QStringLiteral("missing"));
    f.store->Load();
    EXPECT_EQ(f.edit->text(), QStringLiteral("start"));
}

TEST_F(TAutoIniTest, ControlsDestroyedAfterCollectingArePassedOver)
{
    f.store->CollectControls();
    // Deleting a collected control must leave it out of the saved file and out of the next load,
    // without touching the others.
    delete f.check;
    f.store->SaveToFile(path("gone.ini"));
    EXPECT_FALSE(fileLines(path("gone.ini")).join('\n').contains(QStringLiteral("CheckBoxA")));
    f.store->LoadFromFile(path("gone.ini"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("start"));
}

// Under WindowsDir, saving always uses the file name in the config directory, while loading
// honours a directory in the given name. ".ini" is added only when the path shows no extension. A
// dot in a directory name counts as one, so my.app/Store and u.d/Conf stay without ".ini".
TEST_F(TAutoIniTest, PathsFollowTheLocationAndTheExtensionRule)
{
    const QString config = path("config") + "/";
    const QString app = path("app") + "/";
    QDir().mkpath(app);
    QDir().mkpath(path("my.app"));
    const struct {
        TStoreWhere where;
        QString iniFilename;
        QString program; // empty: the fixture's program in app/
        QString save, load;
    } cases[] = {
        {TStoreWhere::WindowsDir, "Store.ini", "", config + "Store.ini", config + "Store.ini"},
        {TStoreWhere::WindowsDir, "Store", "", config + "Store.ini", config + "Store.ini"},
        {TStoreWhere::WindowsDir, path("sub/Store.ini"), "", config + "Store.ini", path("sub/Store.ini")},
        {TStoreWhere::WindowsDir, "C:\\x\\Store", "", config + "Store.ini", "C:\\x\\Store.ini"},
        {TStoreWhere::WindowsDir, "d:Store.cfg", "", config + "Store.cfg", "d:Store.cfg"},
        {TStoreWhere::ApplicationDir, "Store.ini", "", app + "Store.ini", app + "Store.ini"},
        {TStoreWhere::ApplicationDir, "Store", "", app + "Store.ini", app + "Store.ini"},
        {TStoreWhere::ApplicationDir, "Store", path("my.app/program"), path("my.app/Store"),
         path("my.app/Store")},
        {TStoreWhere::UserSelect, path("u/Conf"), "", path("u/Conf.ini"), path("u/Conf.ini")},
        {TStoreWhere::UserSelect, path("u.d/Conf"), "", path("u.d/Conf"), path("u.d/Conf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iniFilename.toStdString());
        f.store->SetFileLocation(c.where);
        f.store->SetIniFilename(c.iniFilename);
        f.store->SetProgramFilePath(c.program.isEmpty() ? path("app/program") : c.program);
        EXPECT_EQ(f.store->SavePath(), c.save);
        EXPECT_EQ(f.store->LoadPath(), c.load);
    }
}

TEST_F(TAutoIniTest, SaveCreatesTheConfigurationDirectoryAndLoadReadsItBack)
{
    f.store->CollectControls();
    f.store->SetIniFilename(QStringLiteral("Store"));
    f.store->Save();
    EXPECT_EQ(fileLines(path("config/Store.ini")).value(1), QStringLiteral("EditA=start"));
    f.edit->setText(QStringLiteral("changed"));
    f.store->Load();
    EXPECT_EQ(f.edit->text(), QStringLiteral("start"));
}

TEST_F(TAutoIniTest, LoadFindsTheFileWithoutRegardToCase)
{
    // The name is matched without regard to case. A directory called store.ini is skipped, and
    // STORE.INI is expected over Store.INI.
    QDir().mkpath(path("config/store.ini")); // a directory never counts
    writeFile(path("config/STORE.INI"), "[TestForm]\nEditA=upper\n");
    writeFile(path("config/Store.INI"), "[TestForm]\nEditA=mixed\n");
    f.store->CollectControls();
    f.store->SetIniFilename(QStringLiteral("store"));
    EXPECT_EQ(f.store->LoadPath(), path("config/STORE.INI"));
    f.store->Load();
    EXPECT_EQ(f.edit->text(), QStringLiteral("upper"));

    // The exact name that Save writes comes first.
    f.store->SetIniFilename(QStringLiteral("Store"));
    writeFile(path("config/Store.ini"), "[TestForm]\nEditA=exact\n");
    f.store->Load();
    EXPECT_EQ(f.edit->text(), QStringLiteral("exact"));
}

TEST_F(TAutoIniTest, UnwritableProgramDirectoryFallsBackToTheConfigurationDirectory)
{
    // Running as root, permissions do not stop writing, but procfs takes no new files.
    if (!QFileInfo(QStringLiteral("/proc/self")).exists())
        GTEST_SKIP() << "no /proc to stand for a read-only program directory";
    f.store->SetProgramFilePath(QStringLiteral("/proc/program"));
    f.store->SetFileLocation(TStoreWhere::ApplicationDir);
    f.store->SetIniFilename(QStringLiteral("Store.ini"));
    // When the program's directory takes no new files, the path falls back to a subdirectory named
    // after the application inside the config directory.
    const QString expected = path("config/") + QCoreApplication::applicationName() + "/Store.ini";
    EXPECT_EQ(f.store->SavePath(), expected);
    EXPECT_EQ(f.store->LoadPath(), expected);

    f.store->CollectControls();
    f.store->Save();
    EXPECT_TRUE(QFileInfo(expected).isFile());
    f.edit->setText(QStringLiteral("changed"));
    f.store->Load();
    EXPECT_EQ(f.edit->text(), QStringLiteral("start"));
}

TEST_F(TAutoIniTest, ProgramInASystemFolderKeepsItsSettingsInTheConfigurationDirectory)
{
    // Root may write to these folders, but a file there would belong to no package and to every user.
    f.store->SetFileLocation(TStoreWhere::ApplicationDir);
    f.store->SetIniFilename(QStringLiteral("Store.ini"));
    const QString expected = path("config/") + QCoreApplication::applicationName() + "/Store.ini";
    for (const char* program : {"/usr/bin/program", "/bin/program", "/usr/local/bin/program"}) {
        SCOPED_TRACE(program);
        if (!QFileInfo(QFileInfo(QString::fromLatin1(program)).path()).isDir())
            continue;
        f.store->SetProgramFilePath(QString::fromLatin1(program));
        EXPECT_EQ(f.store->SavePath(), expected);
        EXPECT_EQ(f.store->LoadPath(), expected);
    }
    // A writable folder of one's own is still used, also when it is named like one of them.
    QDir().mkpath(path("usr/bin"));
    f.store->SetProgramFilePath(path("usr/bin/program"));
    EXPECT_EQ(f.store->SavePath(), path("usr/bin/Store.ini"));
}

TEST_F(TAutoIniTest, UnwritableFileReportsTheErrorWithItsPath)
{
    // A regular file stands where the parent directory should be, so the save cannot create the
    // target.
    writeFile(path("plain"), "not a directory");
    const QString target = path("plain/Conf.ini");
    f.store->CollectControls();
    f.store->SetFileLocation(TStoreWhere::UserSelect);
    f.store->SetIniFilename(target);
    try {
        f.store->Save();
        FAIL() << "no error";
    } catch (const UserError& error) {
        // The UserError message is German and names the full target path.
        EXPECT_EQ(std::string(error.what()), "In " + target.toStdString() + " kann nicht geschrieben werden");
    }
}

// Limits the size of files this process may write, so a write fails also for root.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored, so a write past the limit fails with an error instead of killing the
    // process. The destructor restores both the limit and the handler.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
    bool m_ok = false;
};

TEST_F(TAutoIniTest, FailedSaveLeavesThePreviousFileWhole)
{
    f.store->CollectControls();
    f.store->SaveToFile(path("whole.ini"));
    const QByteArray before = fmtest::ReadAll(path("whole.ini"));
    ASSERT_FALSE(before.isEmpty());

    // The 20000-character text makes the new file larger than the 4096-byte limit set below.
    f.nested->setText(QString(20000, u'x'));
    f.edit->setText(QStringLiteral("new"));
    {
        FileSizeLimit limit(4096);
        if (!limit.ok())
            GTEST_SKIP() << "cannot limit the file size";
        EXPECT_THROW(f.store->SaveToFile(path("whole.ini")), UserError);
    }
    // The failed save must leave the earlier file unchanged byte for byte.
    EXPECT_EQ(fmtest::ReadAll(path("whole.ini")), before);
}

} // namespace
} // namespace fm
