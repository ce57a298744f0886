// The first-run agreements' order, the dialogs' document rectangles and the document stream, natively.
#include <gtest/gtest.h>

#include <string>

#include "app/firstrun/FirstRunAgreements.h"
#include "app/firstrun/FirstRunLayout.h"

namespace {

// Stored flags and the user's answers; records what was shown and stored, in order.
class ScriptedAgreements : public IFirstRunAgreements {
public:
    // The first two arguments are what is already stored when the run starts, the last two what
    // the user will answer if asked.
    ScriptedAgreements(bool eulaStored, bool noticeStored, bool acceptEula, bool acceptNotice)
        : m_eulaStored(eulaStored), m_noticeStored(noticeStored), m_acceptEula(acceptEula), m_acceptNotice(acceptNotice)
    {
    }
    // The two queries leave no trace in steps, so the expected strings hold only what was shown
    // and what was stored, and do not depend on how often the flags are read.
    bool IsEulaAccepted() override { return m_eulaStored; }
    bool IsNoticeAccepted() override { return m_noticeStored; }
    bool AskEula() override
    {
        // Each step ends with a space, so the expected strings in the table need their trailing
        // space too.
        steps += "eula? ";
        return m_acceptEula;
    }
    bool AskNotice() override
    {
        steps += "notice? ";
        return m_acceptNotice;
    }
    void StoreEulaAccepted() override
    {
        steps += "eula! ";
        // Later queries see the stored answer, as they would with real storage.
        m_eulaStored = true;
    }
    void StoreNoticeAccepted() override
    {
        steps += "notice! ";
        m_noticeStored = true;
    }
    std::string steps;

private:
    bool m_eulaStored, m_noticeStored, m_acceptEula, m_acceptNotice;
};

}  // namespace

TEST(FirstRunAgreements, EachDocumentIsAskedUntilAcceptedAndStoredAtOnceTheNoticeAlsoAfterADecline)
{
    struct Case {
        bool eulaStored, noticeStored, acceptEula, acceptNotice;
        const char* steps;  // "x?" shown, "x!" stored
        bool goesOn;
    };
    // The run goes on only if both documents are accepted by its end, whether earlier or now. In
    // the second row the agreement is declined, yet the notice is still shown and its acceptance
    // stored, and the result is false. In the last row both are already stored, so nothing is
    // shown and the two false answers are never used.
    const Case cases[] = {
        {false, false, true, true, "eula? eula! notice? notice! ", true},
        {false, false, false, true, "eula? notice? notice! ", false},
        {false, false, false, false, "eula? notice? ", false},
        {false, false, true, false, "eula? eula! notice? ", false},
        {true, false, false, true, "notice? notice! ", true},
        {true, false, false, false, "notice? ", false},
        {false, true, true, false, "eula? eula! ", true},
        {false, true, false, true, "eula? ", false},
        {true, true, false, false, "", true},
    };
    for (const Case& c : cases) {
        ScriptedAgreements agreements(c.eulaStored, c.noticeStored, c.acceptEula, c.acceptNotice);
        EXPECT_EQ(ConfirmAgreements(agreements), c.goesOn) << c.steps;
        EXPECT_EQ(agreements.steps, c.steps);
    }
}

TEST(FirstRunLayout, TheDocumentKeepsTenPixelsFromEdgesAndButtonsAndFillsTheViewMode)
{
    const LayoutRect client{0, 0, 555, 455};
    // The third argument is the top of the buttons: 412 - 10 gives the bottom of 402, and 555 - 10
    // the right edge of 545.
    const LayoutRect accept = AgreementTextRect(client, true, 412);
    EXPECT_EQ(accept.left, 10);
    EXPECT_EQ(accept.top, 10);
    EXPECT_EQ(accept.right, 545);
    EXPECT_EQ(accept.bottom, 402) << "above the accept button";
    // With the flag false the same 412 is ignored, and the bottom comes from the client's height:
    // 455 - 10 = 445.
    const LayoutRect view = AgreementTextRect(client, false, 412);
    EXPECT_EQ(view.bottom, 445) << "down to the client's bottom without buttons";
    EXPECT_EQ(view.right, 545);

    // Here 52 is the icon's bottom and 370 the buttons' top, so the document runs from 52 + 8 = 60
    // to 370 - 10 = 360.
    const LayoutRect notice = NoticeTextRect(client, 52, 370);
    EXPECT_EQ(notice.left, 10);
    EXPECT_EQ(notice.top, 60) << "8 pixels under the icon";
    EXPECT_EQ(notice.right, 545);
    EXPECT_EQ(notice.bottom, 360);
}
