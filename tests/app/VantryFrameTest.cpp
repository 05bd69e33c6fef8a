// Drives the real main window under a virtual display: its controls at start,
// the format choice, the directory scan, the batch with its log and "new".
// Modal dialogs are answered by a hook, so no test ever waits for a user.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/TextureView.h"
#include "app/TextureViewGrid.h"
#include "app/VantryFrame.h"
#include "core/RsString.h"
#include "tests/app/TextureViewTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/TxdBytes.h"

using korvel_test::TempDir;
using korvel_test::writeFile;

namespace {

// Answers every modal dialog: message boxes are recorded and closed with OK,
// the directory dialog is cancelled (a GTK directory chooser can't be given
// an answer without showing it; the scan that its OK runs is called directly).
class DialogCatcher : public wxModalDialogHook {
public:
    DialogCatcher() { Register(); }
    ~DialogCatcher() override { Unregister(); }

    struct Box {
        wxString message;
        wxString caption;
        long style;
    };
    std::vector<Box> boxes;
    std::vector<wxDirDialog*> directoryDialogs;
    std::vector<wxString> directoryMessages;
    int otherDialogsShown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            boxes.push_back({box->GetMessage(), box->GetCaption(), box->GetMessageDialogStyle()});
            return wxID_OK;
        }
        if (auto* directoryDialog = dynamic_cast<wxDirDialog*>(dialog)) {
            directoryDialogs.push_back(directoryDialog);
            directoryMessages.push_back(directoryDialog->GetMessage());
            return wxID_CANCEL;
        }
        ++otherDialogsShown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// What the window handed to the converters of its batches.
struct BatchRecord {
    int batches = 0;
    int destroyed = 0;
    InputFormat format = InputFormat::bully;
    wxString outputDirectory;
    bool diffuseOnly = false;
    std::vector<std::string> paths;
    std::vector<wxString> logWhenConverting;
};

// Records each call and runs `behaviour` on the path, which may throw.
class FakeConverter : public Converter {
public:
    FakeConverter(const wxString& outputDirectory, BatchRecord& record, wxTextCtrl* log,
                  std::function<void(const std::string&)> behaviour)
        : Converter(outputDirectory), record(record), log(log), behaviour(std::move(behaviour))
    {
    }
    ~FakeConverter() override { ++record.destroyed; }

    void convert(const char* path) override
    {
        record.paths.push_back(path);
        record.logWhenConverting.push_back(log->GetValue());
        behaviour(path);
    }

private:
    BatchRecord& record;
    wxTextCtrl* log;
    std::function<void(const std::string&)> behaviour;
};

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> itemsOf(wxListBox* list)
{
    std::vector<std::string> items;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        items.push_back(list->GetString(i).ToStdString());
    return items;
}

class VantryFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new VantryFrame(nullptr, wxID_ANY);
        frame->Show();
        newButton = control<wxButton>("ID_BUTTON1");
        convertButton = control<wxButton>("ID_BUTTON2");
        selectDirectoryButton = control<wxButton>("ID_BUTTON3");
        fileList = control<wxListBox>("ID_LISTBOX1");
        diffuseOnly = control<wxCheckBox>("ID_CHECKBOX1");
        log = control<wxTextCtrl>("ID_TEXTCTRL1");
        formatChoice = control<wxChoice>("ID_CHOICE1");
    }

    void TearDown() override
    {
        // The views go at once: a frame made while one is still the active
        // window would take it as its directory dialog's parent (wxGTK can't
        // parent a dialog on a frame not yet shown).
        std::vector<TextureView*> views;
        for (wxWindow* child : frame->GetChildren())
            if (auto* view = dynamic_cast<TextureView*>(child))
                views.push_back(view);
        for (TextureView* view : views)
            delete view;
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }

    template <typename T>
    T* control(const char* name)
    {
        T* found = dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Presses a button as a user would: only an enabled one.
    void click(wxButton* button)
    {
        ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    void chooseFormat(int index)
    {
        ASSERT_TRUE(formatChoice->IsEnabled());
        formatChoice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, formatChoice->GetId());
        event.SetEventObject(formatChoice);
        event.SetInt(index);
        event.SetString(formatChoice->GetString(index));
        formatChoice->GetEventHandler()->ProcessEvent(event);
    }

    // Batches run with fake converters that fail a file as `behaviour` says.
    void useFakeConverters(std::function<void(const std::string&)> behaviour)
    {
        frame->setConverterFactory([this, behaviour](InputFormat format, const wxString& outputDirectory,
                                                     bool diffuseOnlyValue) -> std::unique_ptr<Converter> {
            ++record.batches;
            record.format = format;
            record.outputDirectory = outputDirectory;
            record.diffuseOnly = diffuseOnlyValue;
            return std::make_unique<FakeConverter>(outputDirectory, record, log, behaviour);
        });
    }

    // The texture views open on the frame, in opening order.
    std::vector<TextureView*> openViews()
    {
        std::vector<TextureView*> views;
        for (wxWindow* child : frame->GetChildren())
            if (auto* view = dynamic_cast<TextureView*>(child); view && view->IsShown())
                views.push_back(view);
        return views;
    }

    // Two Manhunt 2 files scanned and listed: a.tex, b.tex.
    void listTwoFiles(TempDir& dir)
    {
        writeFile(dir.file("a.tex"), korvel_test::mh2Sample());
        writeFile(dir.file("b.tex"), korvel_test::mh2Sample());
        chooseFormat(1);
        frame->scanDirectory(dir.path());
        std::vector<std::string> listed = itemsOf(fileList);
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, (std::vector<std::string>{dir.file("a.tex"), dir.file("b.tex")}));
    }

    void expectIdle()
    {
        EXPECT_TRUE(selectDirectoryButton->IsEnabled());
        EXPECT_TRUE(formatChoice->IsEnabled());
        EXPECT_FALSE(newButton->IsEnabled());
        EXPECT_FALSE(convertButton->IsEnabled());
    }

    void expectLoaded()
    {
        EXPECT_FALSE(selectDirectoryButton->IsEnabled());
        EXPECT_FALSE(formatChoice->IsEnabled());
        EXPECT_TRUE(newButton->IsEnabled());
        EXPECT_TRUE(convertButton->IsEnabled());
    }

    DialogCatcher dialogs;
    BatchRecord record;
    VantryFrame* frame = nullptr;
    wxButton* newButton = nullptr;
    wxButton* convertButton = nullptr;
    wxButton* selectDirectoryButton = nullptr;
    wxListBox* fileList = nullptr;
    wxCheckBox* diffuseOnly = nullptr;
    wxTextCtrl* log = nullptr;
    wxChoice* formatChoice = nullptr;
};

// The window the program opens, as the user first sees it.
TEST(VantryAppTest, OpensTheMainWindowInItsStartState)
{
    auto* frame = dynamic_cast<VantryFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Korvel texture converter");
    EXPECT_EQ(frame->GetName(), "id");
    EXPECT_EQ(frame->GetClientSize(), wxSize(584, 450));
    EXPECT_EQ(frame->GetWindowStyleFlag() & (wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
              wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX);
    EXPECT_EQ(frame->GetMenuBar(), nullptr);
    EXPECT_EQ(frame->GetToolBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar(), nullptr);
    EXPECT_EQ(frame->GetSizer(), nullptr);
    wxIcon icon = frame->GetIcon();
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);

    // The controls in creation (tab) order, each with its identifier's name.
    struct Expected {
        const char* name;
        long id;
        const char* label;
        wxPoint position;
        wxSize size;
        bool enabled;
    };
    const Expected expected[] = {
        {"ID_BUTTON1", VantryFrame::ID_BUTTON1, "new", {440, 32}, {104, 23}, false},
        {"ID_BUTTON2", VantryFrame::ID_BUTTON2, "convert files", {440, 64}, {104, 23}, false},
        {"ID_BUTTON3", VantryFrame::ID_BUTTON3, "select directory", {440, 96}, {104, 23}, true},
        {"ID_LISTBOX1", VantryFrame::ID_LISTBOX1, "", {0, 0}, {424, 320}, true},
        {"ID_CHECKBOX1", VantryFrame::ID_CHECKBOX1, "difuse only", {448, 236}, {88, 13}, true},
        {"ID_TEXTCTRL1", VantryFrame::ID_TEXTCTRL1, nullptr, {0, 336}, {584, 112}, true},
        {"ID_CHOICE1", VantryFrame::ID_CHOICE1, nullptr, {440, 136}, {104, 21}, true},
    };
    const wxWindowList& children = frame->GetChildren();
    // wxGTK keeps the directory dialog out of the children, so these are all.
    ASSERT_EQ(children.size(), std::size(expected));
    auto child = children.begin();
    long previousId = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        wxWindow* window = *child++;
        EXPECT_EQ(window->GetName(), e.name);
        EXPECT_EQ(window->GetId(), e.id);
        EXPECT_GT(e.id, previousId);
        previousId = e.id;
        if (e.label) {
            EXPECT_EQ(window->GetLabel(), e.label);
        }
        EXPECT_EQ(window->GetPosition(), e.position);
        EXPECT_EQ(window->GetSize(), e.size);
        EXPECT_EQ(window->IsEnabled(), e.enabled);
        EXPECT_TRUE(window->IsShown());
    }

    auto* list = dynamic_cast<wxListBox*>(children[3]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_FALSE(list->HasMultipleSelection());
    EXPECT_FALSE(list->HasFlag(wxLB_SORT));
    auto* check = dynamic_cast<wxCheckBox*>(children[4]);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->GetValue());
    auto* text = dynamic_cast<wxTextCtrl*>(children[5]);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsMultiLine());
    EXPECT_FALSE(text->IsEditable());
    EXPECT_EQ(text->GetValue(), "");
    auto* choice = dynamic_cast<wxChoice*>(children[6]);
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetCount(), 3u);
    EXPECT_EQ(choice->GetString(0), "Bully nft");
    EXPECT_EQ(choice->GetString(1), "Manhunt2 tex");
    EXPECT_EQ(choice->GetString(2), "Stories chk");
    EXPECT_EQ(choice->GetSelection(), 0);

}

TEST_F(VantryFrameTest, FormatChoiceHidesDifuseOnlyAndKeepsItsValue)
{
    diffuseOnly->SetValue(true);
    chooseFormat(1);
    EXPECT_FALSE(diffuseOnly->IsShown());
    chooseFormat(2);
    EXPECT_FALSE(diffuseOnly->IsShown());
    chooseFormat(0);
    EXPECT_TRUE(diffuseOnly->IsShown());
    EXPECT_TRUE(diffuseOnly->GetValue());
}

// One directory scanned with each format: only plain, visible files of that
// directory with the format's extension are listed, as full paths.
TEST_F(VantryFrameTest, ScanListsTheChosenFormatsFilesOfThatDirectoryOnly)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("sub"));
    std::filesystem::create_directories(dir.file("g.tex"));  // a directory named like a file
    for (const char* name : {"a.tex", "b.tex", "c.nft", "d.txd", ".hidden.tex", "sub/e.tex", "sub/f.nft", "g.tex/h.tex"})
        korvel_test::writeFile(dir.file(name), {1, 2, 3});
    // Manhunt 2 console dictionaries named .TXD in any case, plain or in an
    // envelope, are taken by their first bytes; a real TXD file is not, nor a
    // hidden dictionary.
    writeFile(dir.file("GLOBAL.TXD"), korvel_test::ps2SamplePlain());
    writeFile(dir.file("wii.txd"), korvel_test::wiiSample());
    writeFile(dir.file(".HIDDEN.TXD"), korvel_test::ps2SamplePlain());
    writeFile(dir.file("real.TXD"), korvel_test::txdBytes({}));

    struct Case {
        int format;
        std::vector<std::string> names;
        const char* message;
    };
    const Case cases[] = {
        {1, {"GLOBAL.TXD", "a.tex", "b.tex", "wii.txd"}, "found 4 *.tex files"},
        {0, {"c.nft"}, "found 1 *.nft files"},
        {2, {}, "found 0 *.chk files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.boxes.clear();
        chooseFormat(c.format);
        frame->scanDirectory(dir.path());

        std::vector<std::string> listed = itemsOf(fileList);
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(dir.path() + "/" + name);
        EXPECT_EQ(listed, expected);

        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].message, c.message);
        EXPECT_EQ(dialogs.boxes[0].caption, "");
        EXPECT_EQ(dialogs.boxes[0].style & (wxOK | wxCENTRE | wxCANCEL | wxYES_NO), wxOK | wxCENTRE);
        if (c.names.empty()) {
            expectIdle();
        } else {
            expectLoaded();
            click(newButton);
        }
    }
    EXPECT_EQ(dialogs.otherDialogsShown, 0);
}

TEST_F(VantryFrameTest, ScanOfADirectoryThatCannotBeListedFindsNothing)
{
    TempDir dir;
    chooseFormat(1);
    frame->scanDirectory(dir.file("missing"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, "found 0 *.tex files");
    EXPECT_EQ(fileList->GetCount(), 0u);
    expectIdle();
    EXPECT_EQ(dialogs.otherDialogsShown, 0);
}

// The one directory dialog, shown again on each press; cancelling changes
// nothing.
TEST_F(VantryFrameTest, CancelledDirectoryDialogChangesNothing)
{
    click(selectDirectoryButton);
    click(selectDirectoryButton);
    ASSERT_EQ(dialogs.directoryDialogs.size(), 2u);
    EXPECT_EQ(dialogs.directoryDialogs[0], dialogs.directoryDialogs[1]);
    EXPECT_EQ(dialogs.directoryMessages[0], "Select directory");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(fileList->GetCount(), 0u);
    expectIdle();
}

// Three files, the second failing: the batch goes on, and every line shows
// while the next file converts.
TEST_F(VantryFrameTest, BatchLogsEachFileAndGoesOnAfterAFailure)
{
    TempDir dir;
    for (const char* name : {"a.tex", "b.tex", "c.tex"})
        korvel_test::writeFile(dir.file(name), {1});
    useFakeConverters([](const std::string& path) {
        if (endsWith(path, "/b.tex"))
            throw RsString("invalide file %s", 64, path.c_str());
    });
    log->AppendText("earlier line\n");
    chooseFormat(1);
    frame->scanDirectory(dir.path());
    const std::vector<std::string> listed = itemsOf(fileList);
    ASSERT_EQ(listed.size(), 3u);

    click(convertButton);

    EXPECT_EQ(record.batches, 1);
    EXPECT_EQ(record.destroyed, 1);
    EXPECT_EQ(record.format, InputFormat::manhunt2);
    EXPECT_EQ(record.outputDirectory, dir.path());
    EXPECT_EQ(record.paths, listed);
    std::string expected = "earlier line\n";
    std::vector<std::string> expectedWhenConverting;
    for (const std::string& path : listed) {
        expected += "converting file: " + path;
        expectedWhenConverting.push_back(expected);
        if (endsWith(path, "/b.tex"))
            expected += " [failed]\ninvalide file " + path + "\n";
        else
            expected += " [done]\n";
    }
    EXPECT_EQ(log->GetValue().ToStdString(), expected);
    ASSERT_EQ(record.logWhenConverting.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(record.logWhenConverting[i].ToStdString(), expectedWhenConverting[i]);

    EXPECT_EQ(fileList->GetCount(), 0u);
    expectIdle();
    EXPECT_EQ(dialogs.boxes.size(), 1u);  // only the scan's
}

// Between files the batch lets the toolkit repaint, but nothing queued for
// the window (here a call queued while the first file converts) runs before
// the batch has ended.
TEST_F(VantryFrameTest, BatchRepaintsWithoutHandlingQueuedEvents)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator activeLoop(&loop);
    TempDir dir;
    for (const char* name : {"a.tex", "b.tex"})
        korvel_test::writeFile(dir.file(name), {1});
    std::vector<unsigned> listedWhenQueuedCallRan;
    useFakeConverters([this, &listedWhenQueuedCallRan](const std::string&) {
        if (record.paths.size() == 1)
            frame->CallAfter([this, &listedWhenQueuedCallRan] { listedWhenQueuedCallRan.push_back(fileList->GetCount()); });
    });
    chooseFormat(1);
    frame->scanDirectory(dir.path());
    click(convertButton);
    EXPECT_TRUE(listedWhenQueuedCallRan.empty());
    EXPECT_EQ(record.paths.size(), 2u);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(listedWhenQueuedCallRan, std::vector<unsigned>{0u});
}

// What a failing file leaves on the line after " [failed]".
TEST_F(VantryFrameTest, FailuresOtherThanAMessageAreLoggedAsUnexpected)
{
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* line;
    };
    const Case cases[] = {
        {"RsString", [] { throw RsString("mising texture"); }, "mising texture"},
        {"empty RsString", [] { throw RsString(); }, ""},
        {"std::exception", [] { throw std::runtime_error("boom"); }, "unexpected error"},
        {"int", [] { throw 7; }, "unexpected error"},
    };
    TempDir dir;
    korvel_test::writeFile(dir.file("a.chk"), {1});
    chooseFormat(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        useFakeConverters([&c](const std::string&) { c.fail(); });
        frame->scanDirectory(dir.path());
        click(convertButton);
        EXPECT_EQ(log->GetValue().ToStdString(),
                  "converting file: " + dir.file("a.chk") + " [failed]\n" + c.line + "\n");
        expectIdle();
    }
}

// The Bully converter gets the check box's value, kept while it was hidden.
TEST_F(VantryFrameTest, BullyBatchTakesDifuseOnly)
{
    TempDir dir;
    korvel_test::writeFile(dir.file("a.nft"), {1});
    useFakeConverters([](const std::string&) {});
    diffuseOnly->SetValue(true);
    chooseFormat(1);
    chooseFormat(0);
    frame->scanDirectory(dir.path());
    click(convertButton);
    EXPECT_EQ(record.format, InputFormat::bully);
    EXPECT_TRUE(record.diffuseOnly);
    EXPECT_EQ(log->GetValue().ToStdString(), "converting file: " + dir.file("a.nft") + " [done]\n");
}

TEST_F(VantryFrameTest, NewEmptiesTheListWithoutConvertingAndKeepsTheLog)
{
    TempDir dir;
    korvel_test::writeFile(dir.file("a.tex"), {1});
    useFakeConverters([](const std::string&) {});
    log->AppendText("kept\n");
    chooseFormat(1);
    frame->scanDirectory(dir.path());
    expectLoaded();

    click(newButton);
    EXPECT_EQ(fileList->GetCount(), 0u);
    expectIdle();
    EXPECT_EQ(record.batches, 0);
    EXPECT_EQ(log->GetValue(), "kept\n");
    EXPECT_EQ(formatChoice->GetSelection(), 1);
}

// The frame's own converters: a file that is not a texture dictionary fails
// with the reader's message, and no TXD is written.
TEST_F(VantryFrameTest, RealConverterFailureIsLogged)
{
    TempDir dir;
    korvel_test::writeFile(dir.file("bad.tex"), {'n', 'o', 'p', 'e', 0, 0, 0, 0});
    chooseFormat(1);
    frame->scanDirectory(dir.path());
    click(convertButton);
    const std::string text = log->GetValue().ToStdString();
    const std::string head = "converting file: " + dir.file("bad.tex") + " [failed]\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    EXPECT_GT(text.size(), head.size() + 1) << "the failure carries a message";
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(korvel_test::fileExists(dir.file("bad.txd")));
}

// A console dictionary listed by the scan opens in a texture view and
// converts beside itself without replacing itself.
TEST_F(VantryFrameTest, ConsoleDictionaryOpensAndConvertsToItsPcTxd)
{
    TempDir dir;
    const korvel_test::Bytes dictionary = korvel_test::ps2SamplePlain();
    writeFile(dir.file("GLOBAL.TXD"), dictionary);
    chooseFormat(1);
    frame->scanDirectory(dir.path());
    ASSERT_EQ(itemsOf(fileList), std::vector<std::string>{dir.file("GLOBAL.TXD")});

    wxCommandEvent doubleClick(wxEVT_LISTBOX_DCLICK, fileList->GetId());
    doubleClick.SetEventObject(fileList);
    doubleClick.SetInt(0);
    fileList->GetEventHandler()->ProcessEvent(doubleClick);
    std::vector<TextureView*> views = openViews();
    ASSERT_EQ(views.size(), 1u);
    korvel_test::waitForView(views[0]);
    EXPECT_EQ(views[0]->grid()->cellCount(), korvel_test::ps2SampleTextures().size());

    click(convertButton);
    EXPECT_EQ(log->GetValue().ToStdString(), "converting file: " + dir.file("GLOBAL.TXD") + " [done]\n");
    EXPECT_EQ(korvel_test::listDirectory(dir.path()), (std::vector<std::string>{"GLOBAL.TXD", "GLOBAL.pc.txd"}));
    EXPECT_EQ(korvel_test::readFile(dir.file("GLOBAL.TXD")), dictionary);
}

// A double-click on a listed file, and Enter on the selected one, open a
// view of it; several stay open at once, and closing the main window closes
// them.
TEST_F(VantryFrameTest, ListOpensTextureViewsThatCloseWithTheWindow)
{
    TempDir dir;
    listTwoFiles(dir);

    wxCommandEvent doubleClick(wxEVT_LISTBOX_DCLICK, fileList->GetId());
    doubleClick.SetEventObject(fileList);
    doubleClick.SetInt(1);
    fileList->GetEventHandler()->ProcessEvent(doubleClick);

    fileList->SetSelection(0);
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(fileList);
    fileList->GetEventHandler()->ProcessEvent(enter);

    std::vector<TextureView*> views = openViews();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]->GetTitle(), std::filesystem::path(fileList->GetString(1).ToStdString()).filename().string());
    EXPECT_EQ(views[1]->GetTitle(), std::filesystem::path(fileList->GetString(0).ToStdString()).filename().string());
    for (TextureView* view : views) {
        EXPECT_TRUE(view->IsShown());
        EXPECT_TRUE(frame->IsEnabled()) << "the view is not modal";
        korvel_test::waitForView(view);
        EXPECT_EQ(view->grid()->cellCount(), korvel_test::mh2SampleTextures().size());
    }
    // The main window is unchanged and still usable.
    expectLoaded();
    EXPECT_EQ(fileList->GetCount(), 2u);
    EXPECT_EQ(korvel_test::listDirectory(dir.path()), (std::vector<std::string>{"a.tex", "b.tex"}));

    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(openViews().empty());
}

// While a batch converts, a real double-click on the list (through the X
// server) opens a view, and the view shows its thumbnails.
TEST_F(VantryFrameTest, TextureViewOpensDuringABatch)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator activeLoop(&loop);
    TempDir dir;
    listTwoFiles(dir);
    for (const char* name : {"c.tex", "d.tex", "e.tex"})
        writeFile(dir.file(name), {1});
    click(newButton);
    frame->scanDirectory(dir.path());
    ASSERT_EQ(fileList->GetCount(), 5u);
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield();
        wxMilliSleep(5);
    }

    std::vector<size_t> viewsWhenConverting;
    useFakeConverters([this, &viewsWhenConverting](const std::string&) {
        viewsWhenConverting.push_back(openViews().size());
        if (viewsWhenConverting.size() == 1) {
            wxUIActionSimulator user;
            user.MouseMove(fileList->ClientToScreen(wxPoint(40, 8)));
            user.MouseDblClick();
        }
        // Gives the X server time to return the clicks before the batch
        // takes its next look at the window's events.
        wxMilliSleep(100);
    });
    click(convertButton);

    ASSERT_EQ(viewsWhenConverting.size(), 5u);
    EXPECT_EQ(viewsWhenConverting.front(), 0u);
    EXPECT_EQ(viewsWhenConverting.back(), 1u) << "no view opened while the batch ran";
    std::vector<TextureView*> views = openViews();
    ASSERT_EQ(views.size(), 1u);
    korvel_test::waitForView(views[0]);
    EXPECT_EQ(views[0]->message(), "");
    EXPECT_GT(views[0]->grid()->cellCount(), 0u);
    expectIdle();
}

// One folder dropped on the window is scanned as if chosen in the directory
// dialog; files, several folders, or a drop while files are listed do
// nothing.
TEST_F(VantryFrameTest, DroppedFolderIsScanned)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("other"));
    for (const char* name : {"a.tex", "b.tex", "c.nft"})
        writeFile(dir.file(name), {1});
    chooseFormat(1);
    // The window, its list and its log all take the drop alike.
    for (wxWindow* window : {static_cast<wxWindow*>(fileList), static_cast<wxWindow*>(log)}) {
        auto* other = dynamic_cast<wxFileDropTarget*>(window->GetDropTarget());
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(other->OnDropFiles(1, 1, wxArrayString(1, dir.file("a.tex"))));
    }
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    auto drop = [&](std::vector<std::string> paths) {
        wxArrayString dropped;
        for (const std::string& path : paths)
            dropped.Add(path);
        bool taken = target->OnDropFiles(10, 10, dropped);
        wxTheApp->ProcessPendingEvents();
        return taken;
    };

    EXPECT_FALSE(drop({dir.file("a.tex")}));
    EXPECT_FALSE(drop({dir.path(), dir.file("other")}));
    EXPECT_FALSE(drop({dir.file("missing")}));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(fileList->GetCount(), 0u);
    expectIdle();

    // Dropped on the list this time.
    target = dynamic_cast<wxFileDropTarget*>(fileList->GetDropTarget());
    EXPECT_TRUE(drop({dir.path()}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, "found 2 *.tex files");
    std::vector<std::string> listed = itemsOf(fileList);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{dir.file("a.tex"), dir.file("b.tex")}));
    expectLoaded();

    // Files are listed: "select directory" is disabled, and so is dropping.
    EXPECT_FALSE(drop({dir.file("other")}));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(fileList->GetCount(), 2u);
    EXPECT_EQ(dialogs.otherDialogsShown, 0);
}

// Started with a folder, the window takes the first format of the choice with
// files there and scans the folder as "select directory" would; a folder with
// none of them, or none at all, is scanned with the first format.
TEST_F(VantryFrameTest, StartFolderChoosesTheFirstFormatWithFiles)
{
    struct Case {
        std::vector<const char*> names;
        int format;
        const char* message;
        size_t listed;
    };
    const Case cases[] = {
        {{"a.tex", "b.tex", "c.chk"}, 1, "found 2 *.tex files", 2},
        {{"a.chk", "b.nft", "c.tex"}, 0, "found 1 *.nft files", 1},
        {{"only.chk"}, 2, "found 1 *.chk files", 1},
        {{"notes.txt"}, 0, "found 0 *.nft files", 0},
        // A console dictionary counts by its first bytes, as the scan lists it.
        {{"GLOBAL.TXD", "z.chk"}, 1, "found 1 *.tex files", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        for (const char* name : c.names)
            writeFile(dir.file(name), std::string(name) == "GLOBAL.TXD" ? korvel_test::ps2SamplePlain()
                                                                          : std::vector<uint8_t>{1});
        chooseFormat(2);
        dialogs.boxes.clear();
        frame->startWithFolder(dir.path());
        EXPECT_EQ(formatChoice->GetSelection(), c.format);
        EXPECT_EQ(diffuseOnly->IsShown(), c.format == 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].message, c.message);
        EXPECT_EQ(fileList->GetCount(), c.listed);
        if (c.listed != 0) {
            expectLoaded();
            click(newButton);
        }
    }

    TempDir dir;
    chooseFormat(1);
    dialogs.boxes.clear();
    frame->startWithFolder(dir.file("missing"));
    EXPECT_EQ(formatChoice->GetSelection(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, "found 0 *.nft files");
    expectIdle();
}

// Under GTK the choice's text area holds each label whole at the choice's
// fixed 104 × 21 pixels, so none is cut short ("Manhu…").
TEST_F(VantryFrameTest, FormatChoiceLabelsFit)
{
    for (int i = 0; i < 10; ++i)
        wxTheApp->Yield();
    EXPECT_EQ(formatChoice->GetSize(), wxSize(104, 21));
    // The text sits in the combo box's cell view, drawn by its one text
    // renderer with that renderer's padding.
    GtkWidget* cellView = nullptr;
    std::function<void(GtkWidget*)> find = [&](GtkWidget* widget) {
        if (GTK_IS_CELL_VIEW(widget))
            cellView = widget;
        else if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(
                GTK_CONTAINER(widget),
                [](GtkWidget* part, gpointer data) { (*static_cast<std::function<void(GtkWidget*)>*>(data))(part); },
                &find);
    };
    find(formatChoice->GetHandle());
    ASSERT_NE(cellView, nullptr);
    GList* renderers = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(formatChoice->GetHandle()));
    ASSERT_NE(renderers, nullptr);
    int xpad = 0, ypad = 0;
    gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(renderers->data), &xpad, &ypad);
    g_list_free(renderers);
    GtkAllocation room;
    gtk_widget_get_allocation(cellView, &room);

    for (unsigned i = 0; i < formatChoice->GetCount(); ++i) {
        const wxString label = formatChoice->GetString(i);
        SCOPED_TRACE(label.ToStdString());
        PangoLayout* layout = gtk_widget_create_pango_layout(cellView, label.utf8_str());
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        g_object_unref(layout);
        EXPECT_LE(width + 2 * xpad, room.width);
        // And the control's own idea of the room the label needs.
        EXPECT_LE(formatChoice->GetSizeFromTextSize(formatChoice->GetTextExtent(label).x).x, 104);
    }
    EXPECT_GT(room.width, 60) << "the text area itself was not squeezed";
}

} // namespace
