// The settings menu (ticked items that write the profile) and the once-per-process
// update check, asked of a small HTTP server on 127.0.0.1 run by the test.

#include "EditorFixture.h"
#include "ui/UpdateAnswer.h"
#include "engine/Profile.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace
{
    /** Answers every GET with one fixed JSON body; a silent server reads the request and
        never answers. */
    class AnswerServer : private juce::Thread
    {
    public:
        // Port 0 lets the system pick a free port, which address() reads back afterwards. The
        // listener is opened before the thread starts, so run() never polls an unbound socket. A
        // constructor cannot fail a test, so the outcome is kept in "listening" for the test to
        // assert.
        explicit AnswerServer (juce::String answerBody, bool answers = true)
            : juce::Thread ("answer server"), body (std::move (answerBody)), silent (! answers)
        {
            listening = listener.createListener (0, "127.0.0.1");
            startThread();
        }

        // The server thread uses the members, which are destroyed before the Thread base, so it
        // has to end here. Its loops look at threadShouldExit(), and the longest single wait is
        // the 2 s in serve(), well inside the 10 s allowed.
        ~AnswerServer() override
        {
            stopThread (10000);
        }

        juce::String address() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

        int requestCount() const { return requests.load(); }

        // Gives the first line of the latest request. It is copied under the lock because serve()
        // assigns the string on the server thread.
        juce::String firstRequestLine()
        {
            const juce::ScopedLock lock (requestLock);
            return requestLine;
        }

        bool listening = false;

    private:
        // Takes one connection at a time on this thread. A silent serve() therefore keeps the loop
        // from accepting another client until the thread is told to exit.
        void run() override
        {
            while (! threadShouldExit())
            {
                // 1 means a connection is waiting; 0 is the 20 ms timeout and a negative value an
                // error. Both of the latter go round again, so a stop request is noticed quickly.
                if (listener.waitUntilReady (true, 20) != 1)
                    continue;

                // The caller owns the returned socket. The unique_ptr closes it when this scope
                // ends, which is the close that the answer's "Connection: close" announces.
                if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
                    serve (*client);
            }
        }

        void serve (juce::StreamingSocket& client)
        {
            juce::String request;
            char buffer[1024];

            // A blank line ends an HTTP request head, and a GET carries no body, so reading stops
            // there. It also gives up when nothing arrives for 2 s.
            while (! request.contains ("\r\n\r\n") && ! threadShouldExit() && client.waitUntilReady (true, 2000) == 1)
            {
                const int bytesRead = client.read (buffer, (int) sizeof (buffer), false);

                // Zero means the client closed the connection, a negative value that the read
                // failed.
                if (bytesRead <= 0)
                    break;

                request += juce::String::fromUTF8 (buffer, bytesRead);
            }

            {
                // The block limits the lock to this assignment, so that a reader is not held up
                // while the answer is sent or withheld.
                const juce::ScopedLock lock (requestLock);
                requestLine = request.upToFirstOccurrenceOf ("\r\n", false, false);
            }

            // Raised after the request line is stored, so a test that sees the count can read the
            // matching line, and before any answer, so a test can tell that a request is still
            // pending.
            ++requests;

            if (silent)
            {
                // Staying here keeps the client socket open. Returning would close it, and the
                // asking side would see a broken connection instead of a pending one.
                while (! threadShouldExit())
                    wait (20);

                return;
            }

            // Content-Length counts bytes, not characters, so the UTF-8 size is used for the
            // header and for the write.
            const auto length = body.getNumBytesAsUTF8();
            const auto head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              + juce::String ((juce::int64) length) + "\r\nConnection: close\r\n\r\n";
            client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
            client.write (body.toRawUTF8(), (int) length);
        }

        juce::StreamingSocket listener;
        const juce::String body;
        const bool silent;
        // Atomic because the test thread polls it while the server thread counts.
        std::atomic<int> requests { 0 };
        juce::CriticalSection requestLock;
        juce::String requestLine;
    };

    // Puts an entry of another app first, so a reader has to search by appId and not take the
    // first element. Both arguments are pasted in unescaped, so they must hold no quotes or
    // backslashes.
    juce::String listing (const juce::String& version, const juce::String& log)
    {
        return R"({"data":[{"appId":"Other","version":"0.1","log":"no"},{"appId":"Velmora","version":")"
               + version + R"(","log":")" + log + R"("}]})";
    }

    const juce::String NOTICE_TITLE = "A new version of Velmora is available - would you like to download it?";

    // Looks at the top level only. The result points into the menu, so the menu must outlive any
    // use of it; with a temporary menu, only a comparison with nullptr in the same expression is
    // valid.
    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().text == text)
                return &items.getItem();

        return nullptr;
    }

    // Looks up the sub-menu by its title and then the item inside it. A missing title, or an item
    // that has no sub-menu, gives nullptr just as a missing item does.
    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& subMenu, const juce::String& text)
    {
        const auto* parent = findItem (menu, subMenu);

        if (parent == nullptr || parent->subMenu == nullptr)
            return nullptr;

        return findItem (*parent->subMenu, text);
    }

    juce::PropertiesFile& profile() { return Core::getProfile(); }

    // Searches the direct children of the box and compares the visible label, so the text must
    // match exactly.
    juce::TextButton* buttonLabelled (juce::AlertWindow& box, const juce::String& text)
    {
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == text)
                    return button;

        return nullptr;
    }

    /** Clicks a button of the modal box, as the user would, and lets its callback run. */
    void clickButton (juce::AlertWindow& box, const juce::String& text)
    {
        auto* button = buttonLabelled (box, text);
        // A fatal assertion in a helper returns from the helper only; the calling test carries on.
        ASSERT_NE (button, nullptr) << text;
        // triggerClick() delivers the click through the message queue, so the box is still modal
        // when it returns. Hence the wait that follows.
        button->triggerClick();
        ASSERT_TRUE (waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000));
        pumpMessages (5);
    }
}

//==============================================================================
class SettingsMenu : public EditorFixture
{
protected:
    /** The items of one sub-menu that are ticked, by their text. */
    juce::StringArray ticked (const juce::String& subMenu)
    {
        // Stays empty when the sub-menu is missing, which then fails the caller's comparison. The
        // menu is built anew on each call, so it reflects what the profile holds at that moment.
        juce::StringArray texts;
        const auto menu = editor->createSettingsMenu();
        const auto* parent = findItem (menu, subMenu);

        if (parent != nullptr && parent->subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator items (*parent->subMenu); items.next();)
                if (items.getItem().isTicked)
                    texts.add (items.getItem().text);

        return texts;
    }

    // Runs the item's action directly, without showing the menu.
    void choose (const juce::String& subMenu, const juce::String& text)
    {
        const auto menu = editor->createSettingsMenu();
        const auto* item = findItem (menu, subMenu, text);
        ASSERT_NE (item, nullptr) << text;
        // Calling the action by hand would work on a greyed-out item too, which a user could not
        // choose.
        ASSERT_TRUE (item->isEnabled);
        item->action();
    }

    const char* RESET_MENU = "Reset Pad Parameters after Sample Import";
    const char* BYPASS_MENU = "Bypass Pad Effects";
    const char* BITS_MENU = "Export Bit Rate";
    const char* SCALING_MENU = "Display Scaling";
};

TEST_F (SettingsMenu, ListsFourSubMenusAndNoUpdateItemByDefault)
{
    const auto menu = editor->createSettingsMenu();
    juce::StringArray titles;

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        titles.add (items.getItem().isSeparator ? "-" : items.getItem().text);

    // Order counts here, and the separator stands at the end even though no update item follows
    // it.
    EXPECT_EQ (titles, juce::StringArray ({ RESET_MENU, BYPASS_MENU, BITS_MENU, SCALING_MENU, "-" }));
}

TEST_F (SettingsMenu, TicksTheDefaultsWhenNothingIsStored)
{
    EXPECT_EQ (ticked (RESET_MENU), juce::StringArray ({ "Ask Every Time" }));
    EXPECT_EQ (ticked (BYPASS_MENU), juce::StringArray ({ "No" }));
    EXPECT_EQ (ticked (BITS_MENU), juce::StringArray ({ "16 bit" }));
    EXPECT_EQ (ticked (SCALING_MENU), juce::StringArray ({ "100%" }));

    // Kept in a local because "scaling" points into it.
    const auto menu = editor->createSettingsMenu();
    const auto* scaling = findItem (menu, SCALING_MENU);
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator items (*scaling->subMenu); items.next();)
        texts.add (items.getItem().text);

    EXPECT_EQ (texts, juce::StringArray ({ "75%", "100%", "125%", "150%", "175%", "200%" }));
}

// The reset setting has three states: "No" for a stored false, "Yes" for a stored true and "Ask
// Every Time" for an absent key. That is why it is written twice here.
TEST_F (SettingsMenu, TicksWhatTheProfileHolds)
{
    profile().setValue (Profile::RESET, false);
    profile().setValue (Profile::BYPASS, true);
    profile().setValue (Profile::BIT_RATE, 24);
    profile().setValue (Profile::SCALING, 125);

    EXPECT_EQ (ticked (RESET_MENU), juce::StringArray ({ "No" }));
    EXPECT_EQ (ticked (BYPASS_MENU), juce::StringArray ({ "Yes" }));
    EXPECT_EQ (ticked (BITS_MENU), juce::StringArray ({ "24 bit" }));
    EXPECT_EQ (ticked (SCALING_MENU), juce::StringArray ({ "125%" }));

    profile().setValue (Profile::RESET, true);
    EXPECT_EQ (ticked (RESET_MENU), juce::StringArray ({ "Yes" }));

    // A scaling the menu does not offer opens the window at 100 %, and the menu says so.
    for (const juce::var& stored : { juce::var (0), juce::var (-75), juce::var ("big"), juce::var (110) })
    {
        // 110 lies between two offered steps and still falls back to 100, so a stored value has to
        // equal an offered one; it is not rounded to the nearest.
        profile().setValue (Profile::SCALING, stored);
        EXPECT_EQ (ticked (SCALING_MENU), juce::StringArray ({ "100%" })) << stored.toString();
    }
}

TEST_F (SettingsMenu, ChoosingAnItemWritesTheProfile)
{
    choose (RESET_MENU, "Yes");
    // The default passed to these reads is the opposite of the expected value, so a key that was
    // never written fails the check.
    EXPECT_TRUE (profile().getBoolValue (Profile::RESET, false));
    choose (RESET_MENU, "No");
    EXPECT_TRUE (profile().containsKey (Profile::RESET));
    EXPECT_FALSE (profile().getBoolValue (Profile::RESET, true));
    choose (RESET_MENU, "Ask Every Time");
    // Asking every time is stored as the absence of the key, so the action has to remove it rather
    // than write a third value.
    EXPECT_FALSE (profile().containsKey (Profile::RESET));

    choose (BYPASS_MENU, "Yes");
    EXPECT_TRUE (profile().getBoolValue (Profile::BYPASS, false));
    choose (BYPASS_MENU, "No");
    EXPECT_FALSE (profile().getBoolValue (Profile::BYPASS, true));

    choose (BITS_MENU, "32 bit");
    EXPECT_EQ (profile().getIntValue (Profile::BIT_RATE), 32);
}

TEST_F (SettingsMenu, ScalingAppliesAtOnceAndToTheNextWindow)
{
    choose (SCALING_MENU, "150%");
    // mat00 is the horizontal scale factor of the transform: 150 % gives 1.5.
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 1.5f);
    EXPECT_EQ (profile().getIntValue (Profile::SCALING), 150);

    choose (SCALING_MENU, "75%");
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 0.75f);

    // The new window gets no choice of its own, so its 0.75 has to come from the stored 75.
    openEditor();
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 0.75f);
}

TEST_F (SettingsMenu, OffersTheUpdateOnlyWhenOneWasFound)
{
    EXPECT_EQ (findItem (editor->createSettingsMenu(), "Update to Latest Version"), nullptr);

    // Sets by hand what a check that found another version would set. The flag is static, so it
    // belongs to the process and not to one window.
    VelmoraAudioProcessorEditor::updateAvailable = true;
    const auto menu = editor->createSettingsMenu();
    const auto* item = findItem (menu, "Update to Latest Version");
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->isEnabled);
    EXPECT_TRUE (item->action != nullptr);
}

//==============================================================================
class UpdateCheck : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The test's server is on this machine: no proxy of the environment goes between.
        if (const char* value = std::getenv ("no_proxy"))
            previousNoProxy = value;

        ::setenv ("no_proxy", "127.0.0.1", 1);
        // The base opens a window, which is closed again before the flags are cleared. Closing
        // waits for a running check, so no late result can overwrite the cleared flags.
        EditorFixture::SetUp();
        editor.reset();
        VelmoraAudioProcessorEditor::updateChecked = false;
        VelmoraAudioProcessorEditor::updateAvailable = false;
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        // An empty variable and an absent one are different states, so an absent one is removed
        // again rather than set to "".
        previousNoProxy.has_value() ? ::setenv ("no_proxy", previousNoProxy->c_str(), 1) : ::unsetenv ("no_proxy");
    }

    // A copy, because the pointer from getenv() may stop being valid once setenv() changes the
    // same variable.
    std::optional<std::string> previousNoProxy;

    /** Opens a window that asks the given server, and waits for its check to end. */
    void checkWith (const juce::String& server)
    {
        // Has to be set before the window opens, since opening it is what starts the check.
        VelmoraAudioProcessorEditor::updateServer = server;
        openEditor();
        ASSERT_TRUE (waitUntil ([] { return VelmoraAudioProcessorEditor::updateChecked.load(); }, 10000));
        pumpMessages (10); // what the check posted to the message thread
    }

    bool menuOffersUpdate()
    {
        return findItem (editor->createSettingsMenu(), "Update to Latest Version") != nullptr;
    }
};

// None of these answers may open a box. Whether an update counts as available is a separate
// result: a declined notice or missing release notes silence the box but leave the menu item.
TEST_F (UpdateCheck, QuietAnswersShowNoNotice)
{
    struct Case
    {
        const char* what;
        juce::String body;
        const char* updateKey;   // the profile's "update", or null when absent
        bool available;
    };

    // "1.9.6" is the version treated as the running one. In "first entry counts" the matching
    // entry on top has it, so the 2.0 below is ignored; "velmora" shows that the id is compared
    // with its case. The version that is an object differs from 1.9.6 and so counts as available,
    // while its log gives no text to show. The 100000 open brackets must be turned down without a
    // recursive descent running out of stack.
    const Case cases[] = {
        { "same version",          listing ("1.9.6", "notes"), nullptr, false },
        { "declined for good",     listing ("2.0.0", "notes"), "0",     true },
        { "no release notes",      listing ("2.0.0", ""),      nullptr, true },
        { "first entry counts",    R"({"data":[{"appId":"Velmora","version":"1.9.6","log":"a"},{"appId":"Velmora","version":"2.0","log":"b"}]})", nullptr, false },
        { "product not listed",    R"({"data":[{"appId":"velmora","version":"2.0","log":"b"}]})", nullptr, false },
        { "not JSON",              "<html>503</html>",          nullptr, false },
        { "no data array",         R"({"data":{"appId":"Velmora","version":"2.0","log":"b"}})", nullptr, false },
        { "values that are no text", R"({"data":[{"appId":"Velmora","version":{"v":"2"},"log":["x"]}]})", nullptr, true },
        { "nested too deeply",     R"({"data":[{"appId":"Velmora","version":"2.0","log":"b","x":)" + juce::String::repeatedString ("[", 100000) + "}]}", nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AnswerServer server (c.body);
        ASSERT_TRUE (server.listening);

        // The profile outlives a case, so the key is removed explicitly where a case wants it
        // absent.
        if (c.updateKey != nullptr)
            profile().setValue (Profile::UPDATE, c.updateKey);
        else
            profile().removeValue (Profile::UPDATE);

        // Left true by the case before, updateChecked would keep the new window from asking and
        // let checkWith() return at once.
        VelmoraAudioProcessorEditor::updateChecked = false;
        VelmoraAudioProcessorEditor::updateAvailable = false;
        checkWith (server.address());

        EXPECT_EQ (server.requestCount(), 1);
        EXPECT_EQ (server.firstRequestLine(), "GET /api/app/getApps HTTP/1.1");
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_FALSE (editor->backDrop.isVisible());
        EXPECT_EQ (VelmoraAudioProcessorEditor::updateAvailable.load(), c.available);
        EXPECT_EQ (menuOffersUpdate(), c.available);
        // Closes the window while its server still exists, and before the next case clears the
        // flags.
        editor.reset();
    }
}

TEST_F (UpdateCheck, AnotherVersionShowsTheNoticeOncePerProcess)
{
    // 1.9.5 is lower than the 1.9.6 that counts as the same version, yet it brings up the notice:
    // any different version does, not just a higher one.
    AnswerServer server (listing ("1.9.5", "Faster pads"));
    checkWith (server.address());

    auto* notice = dynamic_cast<juce::AlertWindow*> (waitForModal());
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), NOTICE_TITLE);
    EXPECT_TRUE (notice->getDescription().endsWith ("Faster pads")) << notice->getDescription();
    EXPECT_TRUE (editor->backDrop.isVisible());
    EXPECT_TRUE (menuOffersUpdate());

    // Each label gives the result that its action is chosen by.
    ASSERT_EQ (notice->getNumButtons(), 3);
    // AlertWindow ends its modal state with the command ID of the clicked button, so these numbers
    // are what the callback receives.
    const std::pair<const char*, int> results[] = { { "Download Now", 1 }, { "Ask Me Later", 2 }, { "Don't Ask Again", 0 } };

    for (const auto& [label, result] : results)
    {
        auto* button = buttonLabelled (*notice, label);
        ASSERT_NE (button, nullptr) << label;
        EXPECT_EQ (button->getCommandID(), result) << label;
    }

    clickButton (*notice, "Ask Me Later");
    EXPECT_FALSE (editor->backDrop.isVisible());
    // Postponing stores nothing, and an absent key counts as wanting notices.
    EXPECT_FALSE (profile().containsKey (Profile::UPDATE));

    // A second window of this process does not ask again.
    openEditor();
    // Gives a wrongly started second check time to reach the server before the count is read.
    pumpMessages (50);
    EXPECT_EQ (server.requestCount(), 1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (menuOffersUpdate());
}

TEST_F (UpdateCheck, DontAskAgainIsStored)
{
    AnswerServer server (listing ("3.0", "Big release"));
    checkWith (server.address());
    auto* notice = dynamic_cast<juce::AlertWindow*> (waitForModal());
    ASSERT_NE (notice, nullptr);

    clickButton (*notice, "Don't Ask Again");
    EXPECT_EQ (profile().getValue (Profile::UPDATE), "0");
    EXPECT_FALSE (editor->backDrop.isVisible());

    // Saved explicitly: a fresh reading of the file has it.
    juce::PropertiesFile reread (Profile::file(), Profile::options());
    // A second PropertiesFile reads from disk, so a value held only in the memory of the first
    // would not be found.
    EXPECT_EQ (reread.getValue (Profile::UPDATE), "0");
}

TEST_F (UpdateCheck, AnUnreachableServiceEndsTheCheckSilently)
{
    juce::StreamingSocket closed;
    ASSERT_TRUE (closed.createListener (0, "127.0.0.1"));
    // The port has to be read before the socket is closed. Binding it first gives a port that was
    // free a moment ago, so a connection there should be refused.
    const auto address = "http://127.0.0.1:" + juce::String (closed.getBoundPort());
    closed.close(); // nobody listens there now

    // checkWith() waits for updateChecked, so a failed connection has to count as a finished
    // check.
    checkWith (address);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_FALSE (VelmoraAudioProcessorEditor::updateAvailable.load());
}

TEST_F (UpdateCheck, ClosingTheWindowEndsAPendingRequestWithoutUsingUpTheCheck)
{
    AnswerServer server ("", false);
    // checkWith() cannot be used here: with no answer, updateChecked would not turn true and its
    // wait would fail.
    VelmoraAudioProcessorEditor::updateServer = server.address();
    openEditor();
    // Makes sure the request is already with the server, so that closing the window cuts off a
    // request and not just a thread about to start.
    ASSERT_TRUE (waitUntil ([&server] { return server.requestCount() == 1; }, 10000));

    editor.reset(); // waits for the check, which must not wait for the silent server
    EXPECT_FALSE (VelmoraAudioProcessorEditor::updateChecked.load());
    EXPECT_FALSE (VelmoraAudioProcessorEditor::updateAvailable.load());

    // The cut-short check did not count: the next window asks again, and that one counts.
    AnswerServer next ("{}");
    VelmoraAudioProcessorEditor::updateServer = next.address();
    openEditor();
    EXPECT_TRUE (waitUntil ([] { return VelmoraAudioProcessorEditor::updateChecked.load(); }, 10000));
    EXPECT_EQ (next.requestCount(), 1);
}

TEST (UpdateAnswerParsing, ReadsOnlyTextValuesOfTheFirstMatchingEntry)
{
    // A JSON number is taken as its text, so 2 reads as "2". The raw string passes \n to the
    // parser as an escape, which becomes a real line break.
    const auto answer = UpdateAnswer::parse (R"({"data":[{"appId":"Velmora","version":2,"log":"x\ny"}]})", "Velmora");
    EXPECT_TRUE (answer.listed);
    EXPECT_EQ (answer.version, "2");
    EXPECT_EQ (answer.log, "x\ny");

    // The document has to be an object with "data"; a bare array with a matching entry is not
    // accepted.
    EXPECT_FALSE (UpdateAnswer::parse (R"([{"appId":"Velmora"}])", "Velmora").listed);
    EXPECT_FALSE (UpdateAnswer::parse ("", "Velmora").listed);
    // Brackets inside a string do not count as nesting, and the escaped quote does not end that
    // string.
    EXPECT_TRUE (UpdateAnswer::parse (R"({"data":[{"appId":"Velmora","log":"[[[[\"}"}]})", "Velmora").listed);
}

TEST (UpdateNotices, TheStoredAnswerCountsByItsLeadingNumber)
{
    struct Case { const char* stored; bool wanted; };
    // The leading integer decides and zero means no: "7up" gives 7, "0 thanks" gives 0, and text
    // without a leading number also gives 0.
    const Case cases[] = { { "1", true }, { "0", false }, { "2", true }, { "-1", true },
                           { "no", false }, { "0 thanks", false }, { "", false }, { "7up", true } };

    for (const auto& c : cases)
    {
        Core::getProfile().setValue (Profile::UPDATE, c.stored);
        EXPECT_EQ (VelmoraAudioProcessorEditor::updateNoticesWanted(), c.wanted) << '"' << c.stored << '"';
    }

    // An absent key differs from a stored empty text: the first wants notices, the second does
    // not.
    Core::getProfile().removeValue (Profile::UPDATE);
    EXPECT_TRUE (VelmoraAudioProcessorEditor::updateNoticesWanted()) << "absent";
}
