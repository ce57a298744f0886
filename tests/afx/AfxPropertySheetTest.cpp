// Property sheets and wizards of the framework: pages bound to their objects, the order of the sheet's
// notifications, modal runs that end by OK, Cancel and Finish, modeless sheets (top-level and child),
// wizard navigation, the dialog keys of a top-level sheet, and a wizard run from inside a dialog's
// OnInitDialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "resources/resource.h"
#include "tests/afx/DialogTemplate.h"

namespace {

using Journal = std::vector<std::string>;

// A page that writes what happens to it into a journal.
class JournalPage : public CPropertyPage {
public:
    // The page keeps a reference to the journal and a pointer into the template, so both must
    // outlive it. PSP_DLGINDIRECT makes the sheet read pResource as a template in memory instead
    // of a resource name.
    JournalPage(Journal& journal, const char* name, const Template& shape) : m_journal(journal), m_name(name)
    {
        m_psp.dwFlags |= PSP_DLGINDIRECT;
        m_psp.pResource = shape.Get();
    }
    BOOL OnInitDialog() override
    {
        Note("init");
        return CPropertyPage::OnInitDialog();
    }
    // Runs on every activation, so each page sets the wizard buttons that suit it whenever it is
    // shown. A value of 0 leaves the buttons alone, as the plain sheets need. Returning FALSE
    // refuses the activation.
    BOOL OnSetActive() override
    {
        Note("active");
        if (wizardButtons)
            GetParentSheet()->SetWizardButtons(wizardButtons);
        return !refuseActive;
    }
    BOOL OnKillActive() override
    {
        Note("kill");
        // A countdown: with 1, the first attempt to leave is refused and later ones go to the base
        // class.
        if (refuseKills > 0) {
            --refuseKills;
            return FALSE;
        }
        return CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override
    {
        Note("apply");
        // The base class goes on to call OnOK, so the journal shows "apply A" directly followed by
        // "ok A". OnReset leads to OnCancel in the same way.
        return CPropertyPage::OnApply();
    }
    void OnReset() override
    {
        Note("reset");
        CPropertyPage::OnReset();
    }
    void OnOK() override { Note("ok"); }
    void OnCancel() override { Note("cancel"); }
    // The result decides the move: 0 goes to the next page and -1 stays on this one.
    LRESULT OnWizardNext() override
    {
        Note("next");
        return nextResult;
    }
    LRESULT OnWizardBack() override
    {
        Note("back");
        return 0;
    }
    // TRUE lets the wizard end. The modal run then returns ID_WIZFINISH.
    BOOL OnWizardFinish() override
    {
        Note("finish");
        return TRUE;
    }

    DWORD wizardButtons = 0;
    bool refuseActive = false;
    // How many more attempts to leave the page are refused.
    int refuseKills = 0;
    LRESULT nextResult = 0;

private:
    // Entries have the form "init A", the event and then the page's name, which is what Expected
    // is given.
    void Note(const char* what) { m_journal.push_back(std::string(what) + " " + m_name); }
    Journal& m_journal;
    std::string m_name;
};

// Runs one step per tick of a thread timer while a modal loop of this thread runs. Timer messages come
// only when the queue is empty, so whatever a step posted has been handled when the next step runs. When
// the steps are done and the loop still runs after about two seconds, every dialog of the thread is
// cancelled, so that a failed test cannot hang.
class TickScript {
public:
    // A script must be built before DoModal, which does not return until the sheet ends. The timer
    // has no window, so the modal loop itself dispatches each tick to Tick.
    explicit TickScript(std::vector<std::function<void()>> steps) : m_steps(std::move(steps))
    {
        s_current = this;
        m_timer = ::SetTimer(nullptr, 0, 20, Tick);
    }
    ~TickScript()
    {
        ::KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    // True as soon as the last step has started, since the index moves on before the step runs.
    bool Finished() const { return m_next >= m_steps.size(); }

private:
    // A timer callback gets no user pointer, so the running script is found through s_current.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        TickScript* script = s_current;
        if (!script)
            return;
        if (script->m_next < script->m_steps.size()) {
            // The index advances and the step is copied before it runs. If a step pumps messages
            // and another tick arrives inside it, that tick takes the next step and does not
            // repeat this one.
            auto step = script->m_steps[script->m_next++];
            // Idle ticks are counted after the last step: 100 ticks of 20 ms make the two seconds.
            // The test for equality makes the cancelling happen once and not on every later tick.
            step();
        } else if (++script->m_idleTicks == 100) {
            ::EnumThreadWindows(::GetCurrentThreadId(), CancelDialog, 0);
        }
    }
    static BOOL CALLBACK CancelDialog(HWND hwnd, LPARAM)
    {
        ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
        // TRUE continues the enumeration, so nested dialogs are reached as well.
        return TRUE;
    }
    // One script per thread at a time: a second one would replace the first here, and its
    // destructor would leave null behind.
    static thread_local TickScript* s_current;
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
    int m_idleTicks = 0;
    UINT_PTR m_timer = 0;
};
thread_local TickScript* TickScript::s_current = nullptr;

// Three pages on small templates, and a sheet over them.
struct ThreePages {
    // The templates and the journal are declared before the pages, because the pages are built
    // from them and must be destroyed first. Alpha gets two edits, 101 and 102, so that Tab has
    // somewhere to go.
    Template shapeA{L"Alpha", 2, Template::kPage};
    Template shapeB{L"Beta", 1, Template::kPage};
    Template shapeC{L"Gamma", 1, Template::kPage};
    Journal journal;
    JournalPage a{journal, "A", shapeA};
    JournalPage b{journal, "B", shapeB};
    JournalPage c{journal, "C", shapeC};
    // The sheet is given the addresses of the members, so the tests declare this struct before the
    // sheet.
    void AddTo(CPropertySheet& sheet)
    {
        sheet.AddPage(&a);
        sheet.AddPage(&b);
        sheet.AddPage(&c);
    }
};

Journal Expected(std::initializer_list<const char*> events)
{
    return Journal(events.begin(), events.end());
}

// A control that does not exist counts as not visible, and so does one whose parent is hidden.
bool Visible(HWND window, int id)
{
    HWND control = ::GetDlgItem(window, id);
    return control && ::IsWindowVisible(control);
}

}  // namespace

TEST(AfxPropertySheet, ModalSheetActivatesPagesInOrderAndAppliesThemOnOk)
{
    ThreePages pages;
    CPropertySheet sheet(L"Three pages");
    pages.AddTo(sheet);
    bool boundWhileRunning = false;
    CPropertyPage* activeAfterSwitch = nullptr;
    // The steps run inside DoModal. Whatever depends on live windows is stored in locals here,
    // because the handles are null again by the time DoModal returns.
    TickScript script({
        [&] { boundWhileRunning = pages.a.m_hWnd != nullptr && ::IsChild(sheet.m_hWnd, pages.a.m_hWnd); },
        [&] { EXPECT_TRUE(sheet.SetActivePage(1)); },
        [&] {
            activeAfterSwitch = sheet.GetActivePage();
            EXPECT_TRUE(sheet.SetActivePage(&pages.c));
        },
        [&] { sheet.PressButton(PSBTN_OK); },
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(boundWhileRunning) << "the page object is bound to its window";
    EXPECT_EQ(activeAfterSwitch, &pages.b);
    // OK first asks the active page, C, whether it may be left ("kill C"), and then applies all
    // three pages in the order they were added, since all of them have been created.
    EXPECT_EQ(pages.journal, Expected({"init A", "active A", "kill A", "init B", "active B", "kill B", "init C",
                                       "active C", "kill C", "apply A", "ok A", "apply B", "ok B", "apply C", "ok C"}));
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(pages.a.m_hWnd, nullptr) << "unbound with its window";
}

TEST(AfxPropertySheet, ARefusedPageChangeKeepsThePageAndCancelResetsEveryCreatedPage)
{
    ThreePages pages;
    // B refuses the one attempt to move on to C.
    pages.b.refuseKills = 1;
    CPropertySheet sheet(L"Refusals");
    pages.AddTo(sheet);
    BOOL secondSwitch = TRUE;
    CPropertyPage* activeAfterRefusal = nullptr;
    TickScript script({
        [&] { sheet.SetActivePage(1); },
        [&] {
            secondSwitch = sheet.SetActivePage(2);
            activeAfterRefusal = sheet.GetActivePage();
        },
        [&] { sheet.PressButton(PSBTN_CANCEL); },
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(secondSwitch);
    EXPECT_EQ(activeAfterRefusal, &pages.b);
    // The single "kill B" is the refused switch: Cancel does not ask the active page for leave. It
    // resets A and B in page order.
    EXPECT_EQ(pages.journal, Expected({"init A", "active A", "kill A", "init B", "active B", "kill B", "reset A",
                                       "cancel A", "reset B", "cancel B"}))
        << "C was never created";
}

TEST(AfxPropertySheet, ChildSheetShowsNoButtonsAndCreatesPagesWhenFirstShown)
{
    Template hostShape(L"Host", 0);
    CDialog host;
    ASSERT_TRUE(host.CreateIndirect(hostShape.Get()));
    ThreePages pages;
    CPropertySheet sheet;
    pages.AddTo(sheet);
    ASSERT_TRUE(sheet.Create(&host, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DS_CONTROL));
    EXPECT_EQ(::GetParent(sheet.m_hWnd), host.m_hWnd);
    EXPECT_TRUE(::GetWindowLongW(sheet.m_hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) << "Tab walks into it";
    // The buttons may be hidden or missing, as Visible gives false for both.
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW})
        EXPECT_FALSE(Visible(sheet.m_hWnd, id)) << "button " << id;
    EXPECT_EQ(sheet.GetActivePage(), &pages.a);
    EXPECT_TRUE(sheet.SetActivePage(&pages.c));
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_EQ(pages.b.m_hWnd, nullptr) << "a page never shown has no window";
    EXPECT_TRUE(::IsWindowVisible(pages.c.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(pages.a.m_hWnd));
    // Going from A straight to C neither creates nor activates B.
    EXPECT_EQ(pages.journal, Expected({"init A", "active A", "kill A", "init C", "active C"}));
    // Destroying the host takes its child windows along. The sheet and its pages must notice this
    // and drop their handles, although nobody called DestroyWindow on them.
    host.DestroyWindow();
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(pages.c.m_hWnd, nullptr);
}

TEST(AfxPropertySheet, TopLevelModelessSheetIsRegisteredUntilDestroyed)
{
    ThreePages pages;
    CPropertySheet sheet(L"Modeless");
    pages.AddTo(sheet);
    ASSERT_TRUE(sheet.Create());
    // Kept in a local, since the registration is looked up once more after the sheet has been
    // destroyed.
    HWND window = sheet.m_hWnd;
    EXPECT_TRUE(::IsWindowVisible(window));
    // For a popup GetParent returns the owner, so null shows that the sheet has neither parent nor
    // owner.
    EXPECT_EQ(::GetParent(window), nullptr);
    EXPECT_TRUE(AfxIsRegisteredModeless(window));
    // Pages added to a running sheet get a tab and are created when shown.
    Template lateShape(L"Late", 1, Template::kPage);
    // Declared after the sheet and so destroyed before it, which is why it is removed from the
    // sheet while both still exist.
    JournalPage late(pages.journal, "L", lateShape);
    sheet.AddPage(&late);
    EXPECT_EQ(sheet.GetPageCount(), 4);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 4);
    EXPECT_TRUE(sheet.SetActivePage(&late));
    EXPECT_NE(late.m_hWnd, nullptr);
    // The page removed here is the active one.
    sheet.RemovePage(&late);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 3);
    EXPECT_EQ(late.m_hWnd, nullptr) << "its window went with it";
    sheet.DestroyWindow();
    EXPECT_FALSE(AfxIsRegisteredModeless(window));
}

namespace {

// A sheet that takes every notification offered to it as the window that sent it.
class GreedySheet : public CPropertySheet {
public:
    // TRUE means handled, with *result as the answer, and 0 accepts an activation. If the sheet
    // were asked before the page, B's refusal would be lost and taken would rise above 0.
    BOOL OnChildNotify(UINT msg, WPARAM, LPARAM, LRESULT* result) override
    {
        if (msg != WM_NOTIFY)
            return FALSE;
        ++taken;
        *result = 0;
        return TRUE;
    }
    int taken = 0;
};

}  // namespace

TEST(AfxPropertySheet, PageNotificationsReachThePageBeforeTheSheet)
{
    ThreePages pages;
    pages.b.refuseActive = true;
    GreedySheet sheet;
    pages.AddTo(sheet);
    ASSERT_TRUE(sheet.Create());
    // B refuses its activation, so the system goes on to C: had the sheet answered B's PSN_SETACTIVE
    // with "accepted", B would be shown.
    EXPECT_FALSE(sheet.SetActivePage(&pages.b));
    EXPECT_EQ(sheet.GetActivePage(), &pages.c);
    // There is no "kill B": a page that refused its activation never became active, so it is not
    // asked to leave.
    EXPECT_EQ(pages.journal, Expected({"init A", "active A", "kill A", "init B", "active B", "init C", "active C"}));
    EXPECT_EQ(sheet.taken, 0);
    sheet.DestroyWindow();
}

TEST(AfxPropertySheet, APagesOwnOkAndCancelButtonsDoNotEndOrHideIt)
{
    Journal journal;
    Template shape(L"Buttons", 0, Template::kPage);
    // The page's buttons carry the same ids as the sheet's own, so their clicks could be mistaken
    // for the end of the dialog.
    shape.Button(IDOK, L"OK").Button(IDCANCEL, L"Cancel");
    JournalPage page(journal, "P", shape);
    CPropertySheet sheet(L"Page buttons");
    sheet.AddPage(&page);
    bool visibleAfterClicks = false, runningAfterClicks = false;
    // BM_CLICK makes a button send WM_COMMAND to its parent, here the page, just as a user's click
    // would.
    TickScript script({
        [&] { ::SendMessageW(::GetDlgItem(page.m_hWnd, IDOK), BM_CLICK, 0, 0); },
        [&] { ::SendMessageW(::GetDlgItem(page.m_hWnd, IDCANCEL), BM_CLICK, 0, 0); },
        [&] {
            // Both values are read before the Cancel below, while the loop should still be
            // running.
            visibleAfterClicks = ::IsWindowVisible(page.m_hWnd) != FALSE;
            runningAfterClicks = sheet.ContinueModal() != FALSE;
            sheet.PressButton(PSBTN_CANCEL);
        },
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(visibleAfterClicks);
    EXPECT_TRUE(runningAfterClicks);
    // The clicks leave no trace in the journal. The reset comes from the Cancel pressed in the
    // last step.
    EXPECT_EQ(journal, Expected({"init P", "active P", "reset P", "cancel P"}));
}

TEST(AfxPropertySheet, TopLevelSheetRunsTheDialogKeysOfItsPages)
{
    struct Case {
        UINT key;
        INT_PTR result;
    } cases[] = {{VK_ESCAPE, IDCANCEL}, {VK_RETURN, IDOK}};
    // Each key ends its sheet, so every round starts with fresh pages and a new sheet.
    for (const Case& c : cases) {
        ThreePages pages;
        CPropertySheet sheet(L"Keys");
        pages.AddTo(sheet);
        int focusAfterTab = 0;
        TickScript script({
            [&] {
                // The keys are posted, not sent: dialog keys are recognised in messages taken from
                // the queue, and a sent message would go straight to the edit's window procedure.
                HWND first = ::GetDlgItem(pages.a.m_hWnd, 101);
                ::SetFocus(first);
                ::PostMessageW(first, WM_KEYDOWN, VK_TAB, 0);
            },
            [&] {
                // The Tab has been handled by now, so the final key goes to whichever control it
                // moved the focus to.
                HWND focus = ::GetFocus();
                focusAfterTab = ::GetDlgCtrlID(focus);
                ::PostMessageW(focus, WM_KEYDOWN, c.key, 0);
            },
        });
        EXPECT_EQ(sheet.DoModal(), c.result) << "key " << c.key;
        EXPECT_EQ(focusAfterTab, 102) << "Tab moved to the page's next edit";
    }
}

TEST(AfxWizard, NextBackAndFinishWalkThePagesAndEndWithFinish)
{
    ThreePages pages;
    // Each page offers what its position allows: no Back on the first, Finish instead of Next on
    // the last.
    pages.a.wizardButtons = PSWIZB_NEXT;
    pages.b.wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
    pages.c.wizardButtons = PSWIZB_BACK | PSWIZB_FINISH;
    CPropertySheet sheet(L"Wizard");
    pages.AddTo(sheet);
    sheet.SetWizardMode();
    // Both flags start as the opposite of what is expected, so a step that never ran fails the
    // test.
    bool backEnabledOnFirst = true, backEnabledOnSecond = false;
    RECT firstPlace{}, placeAfterReturn{};
    // Gives a page's rectangle in the sheet's client coordinates, so the comparison does not
    // depend on where the sheet is on the screen. A RECT is mapped as its two corner points.
    auto placeOf = [&](HWND page) {
        RECT rect{};
        ::GetWindowRect(page, &rect);
        ::MapWindowPoints(nullptr, sheet.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    // The path is A, B, C, back to B, C again, then Finish. B is measured on its first and on its
    // second showing.
    TickScript script({
        [&] {
            backEnabledOnFirst = ::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_WIZBACK)) != FALSE;
            sheet.PressButton(PSBTN_NEXT);
        },
        [&] {
            backEnabledOnSecond = ::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_WIZBACK)) != FALSE;
            firstPlace = placeOf(pages.b.m_hWnd);
            sheet.PressButton(PSBTN_NEXT);
        },
        [&] { sheet.PressButton(PSBTN_BACK); },
        [&] {
            placeAfterReturn = placeOf(pages.b.m_hWnd);
            sheet.PressButton(PSBTN_NEXT);
        },
        [&] { sheet.PressButton(PSBTN_FINISH); },
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    EXPECT_FALSE(backEnabledOnFirst);
    EXPECT_TRUE(backEnabledOnSecond);
    EXPECT_TRUE(::EqualRect(&firstPlace, &placeAfterReturn))
        << "a page shown again keeps its place: " << firstPlace.left << "," << firstPlace.top << " "
        << firstPlace.right << "," << firstPlace.bottom << " then " << placeAfterReturn.left << ","
        << placeAfterReturn.top << " " << placeAfterReturn.right << "," << placeAfterReturn.bottom;
    // On the way back "active B" has no "init B" before it, and C's second showing no "init C": a
    // page's window is created once and reused. Finish brings no "kill C".
    EXPECT_EQ(pages.journal,
              Expected({"init A", "active A", "next A", "kill A", "init B", "active B", "next B", "kill B", "init C",
                        "active C", "back C", "kill C", "active B", "next B", "kill B", "active C", "finish C"}));
}

TEST(AfxWizard, AeroStyleRequestStillGivesAWizardAndCancelEndsIt)
{
    ThreePages pages;
    pages.a.nextResult = -1;  // the first page keeps the wizard on it
    CPropertySheet sheet(L"Aero wizard");
    pages.AddTo(sheet);
    // SetWizardMode is not called, so the flag alone has to produce a wizard. PSH_USEICONID makes
    // the sheet take pszIcon as a resource id.
    sheet.m_psh.dwFlags |= PSH_AEROWIZARD | PSH_USEICONID;
    sheet.m_psh.pszIcon = MAKEINTRESOURCEW(IDI_TARNWICK);
    bool nextShown = false;
    CPropertyPage* activeAfterNext = nullptr;
    TickScript script({
        [&] {
            nextShown = Visible(sheet.m_hWnd, ID_WIZNEXT);
            sheet.PressButton(PSBTN_NEXT);
        },
        [&] {
            activeAfterNext = sheet.GetActivePage();
            sheet.PressButton(PSBTN_CANCEL);
        },
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(sheet.m_psh.dwFlags & PSH_AEROWIZARD) << "the request is kept";
    EXPECT_TRUE(nextShown) << "a wizard, with Next";
    EXPECT_EQ(activeAfterNext, &pages.a);
    // The refused Next leaves no "kill A", because the page is asked about Next before it is asked
    // to leave.
    EXPECT_EQ(pages.journal, Expected({"init A", "active A", "next A", "reset A", "cancel A"}));
}

namespace {

// A dialog that, in its OnInitDialog, holds a temporary wrapper of one of its controls and runs a modal
// wizard (as the main window does when a crashed voltage test is resumed).
class WizardAtInit : public CDialog {
public:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // GetDlgItem returns a temporary wrapper, which the framework frees when a message loop
        // goes idle. The wizard below runs such a loop while this pointer is still in use.
        edit = GetDlgItem(101);
        editHandle = edit ? edit->m_hWnd : nullptr;
        countBefore = AfxTempObjectCount();

        Template pageShape(L"Resume", 1, Template::kPage);
        JournalPage page(journal, "W", pageShape);
        page.wizardButtons = PSWIZB_FINISH;
        CPropertySheet wizard(L"Wizard at init", this);
        wizard.AddPage(&page);
        wizard.SetWizardMode();
        // The wizard's own page makes wrappers of its own depth meanwhile.
        TickScript script({[&] { CWnd::FromHandle(::GetDlgItem(page.m_hWnd, 101)); },
                           [&] { wizard.PressButton(PSBTN_FINISH); }});
        wizardResult = wizard.DoModal();

        // The lookup is compared first. If the wrapper had been replaced by a different object,
        // the old pointer would not be read through.
        survived = CWnd::FromHandle(editHandle) == edit && edit->m_hWnd == editHandle;
        countAfterWizard = AfxTempObjectCount();
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The first time the loop goes idle it frees its wrappers after this call; a posted message
        // brings it back for a second look.
        if (msg == WM_KICKIDLE) {
            if (++kicks == 1) {
                // WM_NULL does nothing itself, but handling it makes the loop go idle a second
                // time.
                PostMessage(WM_NULL);
            } else if (kicks == 2) {
                // By the second kick the cleanup that followed the first is done, so the count
                // shows what it left.
                countWhenIdle = AfxTempObjectCount();
                EndDialog(IDOK);
            }
            return FALSE;
        }
        return CDialog::WindowProc(msg, wParam, lParam);
    }
    Journal journal;
    CWnd* edit = nullptr;
    HWND editHandle = nullptr;
    // 99 cannot pass for the expected 0, so the test fails if the second kick never came.
    size_t countBefore = 0, countAfterWizard = 0, countWhenIdle = 99;
    int kicks = 0;
    INT_PTR wizardResult = 0;
    bool survived = false;
};

}  // namespace

TEST(AfxWizard, AWizardRunFromOnInitDialogLeavesTheDialogsTemporariesAlone)
{
    // Wrappers left over from earlier tests would otherwise be part of the counts.
    AfxDeleteTempObjects();
    Template shape(L"Outer", 1);
    WizardAtInit dialog;
    dialog.InitModalIndirect(shape.Get());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.wizardResult, ID_WIZFINISH);
    ASSERT_NE(dialog.editHandle, nullptr);
    EXPECT_TRUE(dialog.survived) << "the wrapper made before the wizard is still the control's";
    EXPECT_EQ(dialog.countAfterWizard, dialog.countBefore) << "the wizard freed only its own wrappers";
    EXPECT_EQ(dialog.countWhenIdle, 0u) << "the dialog's own loop freed its wrappers when it went idle";
}
