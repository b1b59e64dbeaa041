// Any string grid under a real keyboard: every move of the current cell is asked first, the
// highlight is the current cell, a typed character edits that cell and never searches.
#include "tests/xserver/xserver.h"

#include "platform/forms.h"
#include "platform/testing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::testing::pumpFor;
using platform::testing::pumpUntil;
using Cell = std::pair<int, int>; // col, row

struct StringGridKeys : ::testing::Test {
    std::unique_ptr<TForm> form;
    TStringGrid* grid = nullptr;
    std::vector<Cell> asked;
    std::vector<Cell> refused;

    void SetUp() override {
        XSERVER_OR_SKIP();
        form = std::make_unique<TForm>(nullptr);
        form->ClientWidth = 340;
        form->ClientHeight = 200;
        grid = createControl<TStringGrid>(form.get(), "StringGrid1", 10, 10, 320, 180);
        grid->ColCount = 3;
        grid->FixedCols = 0;
        grid->RowCount = 6;
        for (int c = 0; c < 3; ++c) {
            grid->SetCell(c, 0, "head" + std::to_string(c));
            for (int r = 1; r < 6; ++r)
                grid->SetCell(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
        }
        grid->Options = grid->Options | goEditing | goDrawFocusSelected;
        grid->OnSelectCell = [this](TObject*, int col, int row, bool& canSelect) {
            asked.emplace_back(col, row);
            for (const Cell& no : refused)
                if (no == Cell{col, row}) canSelect = false;
        };
        form->Show();
        ASSERT_TRUE(xserver::waitUntilExposed(form->widget()));
        // The pointer in the window: without a window manager the keyboard follows it.
        QPoint corner = xserver::onScreen(form->widget(), QPoint(2, 2));
        ASSERT_TRUE(xserver::pointerTo(corner));
        // Keys go where the X server has the keyboard: the window must have it, not only the
        // grid the toolkit's focus.
        ASSERT_TRUE(xserver::waitUntilActive(form->widget()));
        grid->SetFocus();
        ASSERT_TRUE(pumpUntil([this] { return QApplication::focusWidget() == grid->widget(); }, 3000));
    }
    void TearDown() override { form.reset(); }

    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(grid->widget()); }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> arguments{"key", "--delay", "40"};
        arguments.insert(arguments.end(), names.begin(), names.end());
        ASSERT_TRUE(xserver::xdotool(arguments));
        pumpFor(150);
    }
    void type(const std::string& text) {
        ASSERT_TRUE(xserver::xdotool({"type", "--delay", "40", text}));
        pumpFor(150);
    }
    // The text of the one highlighted cell, which is the widget's current cell; empty when no
    // cell is highlighted or framed.
    std::string highlighted() const {
        QModelIndexList selected = view()->selectionModel()->selectedIndexes();
        QModelIndex current = view()->currentIndex();
        if (selected.empty() && !current.isValid()) return "";
        if (selected.size() != 1 || selected[0] != current) return "<highlight apart from the current cell>";
        return current.data().toString().toStdString();
    }
};

TEST_F(StringGridKeys, EveryKeyMoveIsAskedAndTheHighlightIsTheCurrentCell) {
    EXPECT_EQ(highlighted(), ""); // focused, nothing chosen yet
    EXPECT_TRUE(asked.empty());

    refused = {{1, 3}};
    struct {
        std::vector<std::string> keys;
        std::vector<Cell> asked;
        std::string highlighted;
    } steps[] = {
        {{"Down"}, {{1, 1}}, "r1c1"},                                    // from no cell: the grid's Col, Row
        {{"Down"}, {{1, 2}}, "r2c1"},      {{"Down"}, {{1, 3}}, "r2c1"}, // refused
        {{"Up"}, {{1, 1}}, "r1c1"},        {{"Up"}, {}, "r1c1"},         // the header is no cell
        {{"Left"}, {{0, 1}}, "r1c0"},      {{"End"}, {{2, 1}}, "r1c2"},   {{"Home"}, {{0, 1}}, "r1c0"},
        {{"ctrl+End"}, {{0, 5}}, "r5c0"},  {{"Prior"}, {{0, 1}}, "r1c0"}, {{"Next"}, {{0, 5}}, "r5c0"},
        {{"ctrl+Home"}, {{0, 1}}, "r1c0"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.keys.front());
        asked.clear();
        keys(s.keys);
        EXPECT_EQ(asked, s.asked);
        EXPECT_EQ(highlighted(), s.highlighted);
    }
    EXPECT_EQ(grid->Col.get(), 0);
    EXPECT_EQ(grid->Row.get(), 1);

    // A row count that drops the current row asks for the last row left; refused, no cell is current.
    keys({"ctrl+End"});
    asked.clear();
    grid->RowCount = 4;
    EXPECT_EQ(asked, (std::vector<Cell>{{0, 3}}));
    EXPECT_EQ(highlighted(), "r3c0");
    refused = {{0, 2}};
    asked.clear();
    grid->RowCount = 3;
    EXPECT_EQ(asked, (std::vector<Cell>{{0, 2}}));
    EXPECT_EQ(highlighted(), "");
    type("x");
    EXPECT_FALSE(grid->editing());
}

TEST_F(StringGridKeys, ATypedCharacterEditsTheCurrentCellAndNeverSearches) {
    keys({"Down", "Down"}); // r2c1
    ASSERT_EQ(highlighted(), "r2c1");
    // Escape drops the edit; Return keeps it.
    type("xy");
    EXPECT_TRUE(grid->editing());
    keys({"Escape"});
    EXPECT_FALSE(grid->editing());
    EXPECT_EQ(grid->Cells(1, 2), "r2c1");
    type("z9");
    keys({"Return"});
    EXPECT_FALSE(grid->editing());
    EXPECT_EQ(grid->Cells(1, 2), "z9");
    EXPECT_EQ(highlighted(), "z9");
    // F2 edits the text there; a move ends the edit and keeps it.
    keys({"F2", "End"});
    type("!");
    keys({"Down"});
    EXPECT_EQ(grid->Cells(1, 2), "z9!");
    EXPECT_EQ(highlighted(), "r3c1");

    // Without editing, typing neither edits nor moves: "r" starts every cell's text.
    grid->Options = grid->Options & ~goEditing;
    asked.clear();
    type("r4");
    EXPECT_FALSE(grid->editing());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(highlighted(), "r3c1");
}

} // namespace
