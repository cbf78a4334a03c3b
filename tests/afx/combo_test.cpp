// The combo box keeps the old messages' meanings: sorted insertion that reports the
// position, pointer-sized item data, a case-insensitive prefix search from the top, and a
// selection change only when the user makes one.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx/afxwin.h"
#include "platform/afx/qt/combohost.h"
#include "platform/afx/qt/dialoghost.h"
#include "platform/afx/qt/dlgtemplate.h"
#include "platform/afx/qt/fonts.h"
#include "afx_testing.h"

namespace
{
// Stores each command as notification code in the high half and control id in the low half, so
// CBN_SELCHANGE from control 1013 becomes CBN_SELCHANGE << 16 | 1013.
class CRecorder : public CWnd
{
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(HIWORD(wParam) << 16 | LOWORD(wParam));
        return TRUE;
    }
};

// Gives the combo host id 1013 and attaches combo to the host and parent to the dialog, so the
// CComboBox calls reach the widget and its notifications reach parent.
struct ComboFixture : ::testing::Test
{
    CDialogHost dialog{nullptr};
    CComboHost* host = new CComboHost(&dialog, CBS_DROPDOWN | CBS_SORT);
    CComboBox combo;
    CRecorder parent;
    void SetUp() override
    {
        host->m_nID = 1013;
        combo.SubclassWindow(host);
        parent.SubclassWindow(&dialog);
    }
    // Reads the items straight from the widget, so the order is checked where it is shown.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (int i = 0; i < host->count(); ++i)
            t.push_back(host->itemText(i).toStdString());
        return t;
    }
};
} // namespace

TEST_F(ComboFixture, AddStringReturnsSortedPositionAndLeavesNothingSelected)
{
    // Traced: "veth1" goes into the empty list at 0, and "eth0" sorts before it at 0. "Wlan0"
    // sorts after both at 2. "ETH1", compared without case, falls between eth0 and veth1 at 1.
    EXPECT_EQ(combo.AddString("veth1"), 0);
    EXPECT_EQ(combo.AddString("eth0"), 0);
    EXPECT_EQ(combo.AddString("Wlan0"), 2);
    EXPECT_EQ(combo.AddString("ETH1"), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"eth0", "ETH1", "veth1", "Wlan0"}));
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetCount(), 4);
}

TEST_F(ComboFixture, AManyItemListStaysInStableCaseInsensitiveOrder)
{
    // Names that sort equal keep the order they came in, whatever the case.
    std::vector<std::string> names;
    // The multiplier scatters the numbers, and the prefixes differ only in case, so equal names
    // arrive far apart. For example, i 0, 1 and 2 give "ETH0", "eth37" and "veth33".
    for (int i = 0; i < 300; ++i)
        names.push_back((i % 3 == 0   ? "ETH"
                         : i % 3 == 1 ? "eth"
                                      : "veth") +
                        std::to_string((i * 37) % 41));
    for (const std::string& name : names)
    {
        const int pos = combo.AddString(name.c_str());
        ASSERT_GE(pos, 0);
        // The reported position must hold exactly the text just added, so a position off by one
        // among case-equal names fails here.
        ASSERT_EQ(host->itemText(pos).toStdString(), name);
    }
    std::vector<std::string> expected = names;
    // The expected order is a stable sort with the same case-insensitive comparison, so the widget
    // must also keep equal names in arrival order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b)
                     {
                         return QString::compare(QString::fromStdString(a),
                                                 QString::fromStdString(b),
                                                 Qt::CaseInsensitive) < 0;
                     });
    EXPECT_EQ(Texts(), expected);
}

TEST_F(ComboFixture, ItemDataHoldsAPointerAndFollowsItsItem)
{
    int a = 0, b = 0;
    // "b" goes in at 0, then "a" sorts in front of it, so b's pointer must move with it to index
    // 1.
    combo.SetItemData(combo.AddString("b"), reinterpret_cast<DWORD_PTR>(&b));
    combo.SetItemData(combo.AddString("a"), reinterpret_cast<DWORD_PTR>(&a));
    EXPECT_EQ(combo.GetItemData(0), reinterpret_cast<DWORD_PTR>(&a));
    EXPECT_EQ(combo.GetItemData(1), reinterpret_cast<DWORD_PTR>(&b));
    // An index past the two items is refused with CB_ERR.
    EXPECT_EQ(combo.SetItemData(5, 1), CB_ERR);
}

TEST_F(ComboFixture, FindStringIsACaseInsensitivePrefixSearchFromTheTop)
{
    for (const char* s : {"eth0 Intel", "eth0", "ETH0", "veth"})
        combo.AddString(s);
    // Sorted: "eth0", "ETH0", "eth0 Intel", "veth".
    EXPECT_EQ(combo.FindString(-1, "eth0"), 0);
    // "Eth0 i" is a prefix of "eth0 Intel" alone, "th" starts no item, and an empty prefix matches
    // the first item.
    EXPECT_EQ(combo.FindString(-1, "Eth0 i"), 2);
    EXPECT_EQ(combo.FindString(-1, "th"), CB_ERR);
    EXPECT_EQ(combo.FindString(-1, ""), 0);
}

TEST_F(ComboFixture, SelectionByCodeIsSilentAndMinusOneClearsIt)
{
    combo.AddString("a");
    combo.AddString("b");
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    // -1 clears the selection and, as the old message did, returns CB_ERR.
    EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // Neither selection by code sent a command to the dialog.
    EXPECT_TRUE(parent.commands.empty());

    // The user's choice is a selection change sent to the dialog.
    QMetaObject::invokeMethod(host, "activated", Qt::DirectConnection, Q_ARG(int, 0));
    EXPECT_EQ(parent.commands, std::vector<UINT>{CBN_SELCHANGE << 16 | 1013});
}

TEST_F(ComboFixture, ResetContentEmptiesTheList)
{
    combo.AddString("a");
    combo.SetCurSel(0);
    // Emptying the list also clears the selection.
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST_F(ComboFixture, TypedTextIsNoSelectionUntilAnItemIsChosenAgain)
{
    for (const char* s : {"eth0", "wlan0"})
        combo.AddString(s);
    combo.SetCurSel(1);
    QLineEdit* edit = host->lineEdit();
    ASSERT_NE(edit, nullptr);

    // A text set by code is no typing; only the user's edits clear the selection.
    edit->setText("wlan0");
    EXPECT_EQ(combo.GetCurSel(), 1);

    // Selecting all and typing "x" replaces the field's text, so no item matches what is shown any
    // more.
    edit->selectAll();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(edit, &key);
    EXPECT_EQ(edit->text().toStdString(), "x");
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "the list's item is no longer what the field shows";
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "and stays so";

    // Only a choice, by the user or by SetCurSel, restores a selection after typing.
    host->setCurrentIndex(0); // the user picks an item
    emit host->activated(0);
    EXPECT_EQ(combo.GetCurSel(), 0);
    QApplication::sendEvent(edit, &key);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.SetCurSel(1); // selecting by code chooses an item too
    EXPECT_EQ(combo.GetCurSel(), 1);
    QApplication::sendEvent(edit, &key);
    // Once the list has been emptied and refilled, the earlier typing no longer blocks a selection
    // made by code.
    combo.ResetContent();
    combo.AddString("eth0");
    combo.SetCurSel(0);
    EXPECT_EQ(combo.GetCurSel(), 0);
}

// Scripts click the closed field where the test library's template tool says it stands: that
// place comes from the layer and must hold for the window the layer makes, at any font size.
TEST(ComboTemplate, TheClosedFieldStandsWhereTheTemplateToolSaysIt)
{
    // A sorted drop-down 90 units tall and a drop-down list 60 units tall, where each cy includes
    // the dropped list.
    const AFX_DLGITEM items[] = {
        {"combobox", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0,
         10, 20, 120, 90, 1013, "", 0},
        {"combobox", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP, 0, 10, 50, 120, 60,
         1014, "", 0},
    };
    // Several font sizes, since dialog units scale with the font.
    for (const WORD points : {8, 9, 12, 20})
    {
        const AFX_DLGTEMPLATE t = {600,
                                   WS_POPUP | WS_CAPTION | DS_SETFONT,
                                   0,
                                   0,
                                   0,
                                   140,
                                   120,
                                   "Combo",
                                   points,
                                   400,
                                   0,
                                   0,
                                   "宋体",
                                   items,
                                   int(std::size(items))};
        const auto dialog = AfxCreateDialogIndirect(t, nullptr);
        ASSERT_NE(dialog, nullptr);
        // Converts with the font the dialog actually got, not the one it asked for.
        const CDialogUnits du = CDialogUnits::FromFont(dialog->font());
        for (const AFX_DLGITEM& item : items)
        {
            QWidget* field = nullptr;
            // Finds the widget for each row by the control id its handle reports.
            for (QWidget* w : dialog->findChildren<QWidget*>())
                if (HWND h = AfxHandleOf(w); h != nullptr && AfxControlIdOf(h) == item.id)
                    field = w;
            ASSERT_NE(field, nullptr);
            const int dlu = AfxClosedComboHeight(t, item);
            SCOPED_TRACE(testing::Message() << points << " pt, control " << item.id << ": "
                                            << field->height() << " px, " << dlu << " DLU");
            EXPECT_LT(dlu, item.cy) << "the dropped list is not part of the closed field";
            // Together with the next check, this keeps the field's pixel height between the sizes
            // of dlu-1 and dlu, so the tool's figure is at most one unit too large.
            EXPECT_GE(du.Y(dlu), field->height());
            EXPECT_LE(du.Y(dlu - 1), field->height());
        }
    }
}
