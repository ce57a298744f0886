// The first-run agreements' order, the dialogs' document rectangles and the document stream, natively.
#include <gtest/gtest.h>

#include <string>

#include "app/firstrun/FirstRunAgreements.h"
#include "app/firstrun/FirstRunLayout.h"
#include "app/firstrun/RtfDocumentStream.h"

namespace {

// Stored flags and the user's answers; records what was shown and stored, in order.
class ScriptedAgreements : public IFirstRunAgreements {
public:
    ScriptedAgreements(bool eulaStored, bool noticeStored, bool acceptEula, bool acceptNotice)
        : m_eulaStored(eulaStored), m_noticeStored(noticeStored), m_acceptEula(acceptEula), m_acceptNotice(acceptNotice)
    {
    }
    bool IsEulaAccepted() override { return m_eulaStored; }
    bool IsNoticeAccepted() override { return m_noticeStored; }
    bool AskEula() override
    {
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
    const LayoutRect accept = AgreementTextRect(client, true, 412);
    EXPECT_EQ(accept.left, 10);
    EXPECT_EQ(accept.top, 10);
    EXPECT_EQ(accept.right, 545);
    EXPECT_EQ(accept.bottom, 402) << "above the accept button";
    const LayoutRect view = AgreementTextRect(client, false, 412);
    EXPECT_EQ(view.bottom, 445) << "down to the client's bottom without buttons";
    EXPECT_EQ(view.right, 545);

    const LayoutRect notice = NoticeTextRect(client, 52, 370);
    EXPECT_EQ(notice.left, 10);
    EXPECT_EQ(notice.top, 60) << "8 pixels under the icon";
    EXPECT_EQ(notice.right, 545);
    EXPECT_EQ(notice.bottom, 360);
}

TEST(RtfDocumentStream, OnlyADocumentStartingWithTheRtfSignatureIsRtf)
{
    struct Case {
        const char* bytes;
        bool rtf;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi hello}", true},
        {"{\\rtf1", true},
        {"{\\rtf", false},  // five bytes or fewer are text
        {"{\\RTF1\\ansi", false},
        {" {\\rtf1", false},
        {"Plain words", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const std::string bytes(c.bytes);
        EXPECT_EQ(IsRtfDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), c.rtf) << c.bytes;
    }
}

TEST(RtfDocumentStream, HandsOutWhatIsAskedForAndWhatIsLeftThenNothing)
{
    const std::string document = "{\\rtf1 abc}";  // 11 bytes
    RtfDocumentStream stream(reinterpret_cast<const uint8_t*>(document.data()), document.size());
    uint8_t piece[8] = {};
    std::string read;
    size_t sizes[4] = {};
    for (size_t& size : sizes) {
        size = stream.Read(piece, 4);
        read.append(reinterpret_cast<const char*>(piece), size);
    }
    EXPECT_EQ(sizes[0], 4u);
    EXPECT_EQ(sizes[1], 4u);
    EXPECT_EQ(sizes[2], 3u);
    EXPECT_EQ(sizes[3], 0u) << "the end";
    EXPECT_EQ(read, document);
    EXPECT_EQ(stream.Read(piece, 8), 0u);
}
