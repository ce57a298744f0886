/*
 * Checks CString on text in memory and on the program's string table. Where a test runs several
 * edits in a row, each works on the result of the one before.
 */
#include <gtest/gtest.h>

#include "platform/afx/afx.h"
#include "resources/resource.h"

TEST(CString, PartsAreClippedNotErrors)
{
    CString text(L"Tarnwick");
    EXPECT_EQ(text.Left(4), L"Tarn");
    EXPECT_EQ(text.Left(99), L"Tarnwick");
    EXPECT_EQ(text.Right(4), L"wick");
    EXPECT_EQ(text.Mid(4), L"wick");
    // Two characters remain from index 6, so the count of 10 is cut to 2; a start of 20 lies past
    // the end and gives an empty string.
    EXPECT_EQ(text.Mid(6, 10), L"ck");
    EXPECT_EQ(text.Mid(20), L"");
    EXPECT_EQ(text.Left(-1), L"");
    EXPECT_EQ(text.Find(L'w'), 4);
    EXPECT_EQ(text.Find(L"ck"), 6);
    EXPECT_EQ(text.Find(L'z'), -1);
    EXPECT_EQ(text.ReverseFind(L'a'), 1);
    EXPECT_EQ(text.FindOneOf(L"xyzk"), 7);
}

TEST(CString, EditingTrimmingAndFormatting)
{
    CString text(L"  a.b.c  ");
    text.Trim();
    EXPECT_EQ(text, L"a.b.c");
    EXPECT_EQ(text.Replace(L".", L"::"), 2);
    EXPECT_EQ(text, L"a::b::c");
    text.Delete(1, 2);
    EXPECT_EQ(text, L"ab::c");
    text.Insert(0, L">");
    EXPECT_EQ(text, L">ab::c");
    CString separators(L" \t.!?\nrest");
    separators.TrimLeft(L" \t.!?\n");
    EXPECT_EQ(separators, L"rest");

    CString formatted;
    formatted.Format(L"%s %d %1.3fV", L"P-state", 6, 1.1625);
    EXPECT_EQ(formatted, L"P-state 6 1.163V") << "%s is a wide string, as in the Windows runtime";

    wchar_t* buffer = formatted.GetBuffer(64);
    wcscpy(buffer, L"short");
    // ReleaseBuffer without a length measures up to the terminator that wcscpy wrote, so the
    // length falls from 16 to 5.
    formatted.ReleaseBuffer();
    EXPECT_EQ(formatted.GetLength(), 5);
}

TEST(CString, LoadsStringTableEntries)
{
    CString text;
    ASSERT_TRUE(text.LoadString(IDS_ON));
    EXPECT_EQ(text, L"On");
    ASSERT_TRUE(text.LoadString(IDS_ABOUTBOX));
    EXPECT_EQ(text, L"&About Tarnwick...");
    EXPECT_FALSE(text.LoadString(9)) << "no such entry";
    EXPECT_TRUE(text.IsEmpty());
}
