/*
 * Tests MessageBox in two modes: with answers scripted through the harness, whose calls are
 * recorded, and with real Qt boxes driven by synthetic input. For a real box, the fixture queues a
 * zero timer and then makes the blocking MessageBox call, so the callback runs inside the box's
 * own loop. There it copies what the box shows into fixture fields and plays the user, which ends
 * the call. The test compares those fields only after MessageBox has returned. harness::Start and
 * harness::Stop switch the mode, so they come before the first box.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/harness/harness.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"

namespace {

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeOwner() {
    WNDCLASS wc;
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "BoxOwner";
    RegisterClass(&wc);
    return CreateWindow("BoxOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 200,
                        HWND(), HMENU(), HINSTANCE(), nullptr);
}

TEST(ScriptedMessageBox, AnswersAndRecordsWhatWasShown) {
    harness::Start();
    const HWND owner = MakeOwner();
    harness::AnswerMessageBox(IDNO);
    EXPECT_EQ(MessageBox(owner, "Save current changes: a.qmd\nNow?", "Quillmar",
                         MB_YESNOCANCEL | MB_ICONQUESTION),
              IDNO);
    // The single scripted answer has been used by now. Null text is recorded as an empty string
    // and a null caption as "Error".
    MessageBox(HWND(), nullptr, nullptr, MB_OK);
    const auto& shown = harness::MessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].text, "Save current changes: a.qmd\nNow?");
    EXPECT_EQ(shown[0].caption, "Quillmar");
    EXPECT_EQ(shown[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(shown[1].text, "");
    EXPECT_EQ(shown[1].caption, "Error");
    EXPECT_TRUE(IsWindowEnabled(owner));
    harness::Stop();
}

// Real boxes, outside test mode: the user's part is played from the event
// loop as soon as the box is up.
class RealMessageBox : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Stop();
        owner_ = MakeOwner();
        ASSERT_TRUE(owner_);
    }
    void TearDown() override { harness::Stop(); }

    // The timer has to be queued before MessageBox is called, because that call does not return
    // until the box is closed.
    int Show(UINT type, std::function<void(QMessageBox*)> user) {
        QTimer::singleShot(0, [this, user] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // topLevelWidgets also lists hidden widgets, so a box that is not on screen is
                // passed over.
                if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible()) {
                    box = b;
                }
            }
            if (box == nullptr) {
                ADD_FAILURE() << "no message box";
                PostQuitMessage(0);  // ends the box's loop
                return;
            }
            // Sampled while the box is up; after the call the owner is enabled again, so the modal
            // state could no longer be seen.
            ownerEnabled_ = IsWindowEnabled(owner_) != FALSE;
            buttons_.clear();
            auto list = box->buttons();
            // buttons() promises no screen order, so sorting by x gives the order from left to
            // right that the cases expect.
            std::sort(list.begin(), list.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            for (QAbstractButton* b : list) {
                buttons_.push_back(b->text().toStdString());
            }
            title_ = box->windowTitle().toStdString();
            text_ = box->text().toStdString();
            user(box);
        });
        return MessageBox(owner_, "Line one\r\nLine two", "Title", type);
    }

    // Compares the whole label with its ampersand, so "&No" matches but "No" would not.
    static void Click(QMessageBox* box, const char* text) {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QString::fromLatin1(text)) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text;
    }

    HWND owner_;
    // Starts true, so the first EXPECT_FALSE fails if the callback never sampled the owner.
    bool ownerEnabled_ = true;
    std::vector<std::string> buttons_;
    std::string title_;
    std::string text_;
};

TEST_F(RealMessageBox, ButtonsComeInOrderAndEscapeMeansCancelWhereThereIsOne) {
    using Keys = std::function<void(QMessageBox*)>;
    const Keys escape = [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); };
    const Keys enter = [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); };
    const Keys close = [](QMessageBox* b) { b->close(); };
    struct Case {
        UINT type;
        std::vector<std::string> buttons;
        Keys user;
        int expected;
    } cases[] = {
        {MB_OK, {"OK"}, escape, IDOK},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, {"OK", "Cancel"}, escape, IDCANCEL},
        {MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, close, IDCANCEL},
        {MB_RETRYCANCEL, {"&Retry", "Cancel"}, [](QMessageBox* b) { Click(b, "&Retry"); }, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {"&Abort", "&Retry", "&Ignore"}, enter, IDRETRY},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {"&Yes", "&No", "Cancel"}, enter, IDCANCEL},
        // Only a button answers these: Escape and the close box do nothing.
        {MB_YESNO,
         {"&Yes", "&No"},
         [](QMessageBox* b) {
             // Neither action may end the box. It must still be visible before the click on "&No"
             // supplies IDNO.
             QTest::keyClick(b, Qt::Key_Escape);
             b->close();
             EXPECT_TRUE(b->isVisible());
             Click(b, "&No");
         },
         IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        EXPECT_EQ(Show(c.type, c.user), c.expected);
        EXPECT_EQ(buttons_, c.buttons);
        EXPECT_EQ(title_, "Title");
        // The text was passed with "\r\n" and the box holds a plain "\n".
        EXPECT_EQ(text_, "Line one\nLine two");
        EXPECT_FALSE(ownerEnabled_);
        EXPECT_TRUE(IsWindowEnabled(owner_));
    }
}

}  // namespace
