// The hidden games (see games.h).

#include "kestro/screens/games.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {

constexpr uint8_t kWhite = WidgetColours::kWhite;
constexpr uint8_t kBlack = WidgetColours::kBlack;
constexpr uint8_t kGrey = WidgetColours::kLightGrey;
constexpr uint8_t kShadow = WidgetColours::kDarkGrey;
constexpr int16_t kCell = 16;
// One pixel less than the cell pitch, which leaves a gap between neighbouring tiles.
constexpr int16_t kTile = 15;
constexpr int16_t kHeader = 48;
// The largest number that the eight digits of the score text can show.
constexpr uint32_t kMaxScore = 99999999;
// A drawn-board value that no cell holds: the cell is drawn at the next board drawing.
constexpr int16_t kNotDrawn = -3;

// DrawBoard skips a cell whose drawn value equals its board value. Filling the drawn board with a
// value outside the board's range makes that comparison fail for each cell.
void ForgetDrawn(int16_t* cells, size_t count) {
  for (size_t i = 0; i < count; ++i) cells[i] = kNotDrawn;
}

// The result is null when there is no system, so the text drawing checks the font first.
CDeviceFont* SystemFont(int index) {
  CSystem* system = CSystem::Get();
  return system ? system->GetFont(index) : nullptr;
}

// A text drawn one pixel lower and to the right in the shadow colour, then in black.
void DrawShadowedText(int16_t x, int16_t y, CDeviceFont* font, const char* text, int16_t right, int16_t bottom) {
  if (!font) return;
  CTextString line(text);
  LcdDrawText(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), font->GetHandle(), kShadow, line, x, y, right,
              bottom);
  LcdDrawText(x, y, font->GetHandle(), kBlack, line, x, y, right, bottom);
}

// The blit takes inclusive corners, hence width - 1 and height - 1. A missing or zero-width
// picture gives a black tile, which keeps the game playable without its images.
void DrawImage(int16_t x, int16_t y, const CBitmap* image) {
  if (image && image->GetWidth() > 0) {
    // The grey build's one cell picture is used by its top-left tile.
    int16_t right = static_cast<int16_t>(image->GetWidth() - 1);
    int16_t bottom = static_cast<int16_t>(image->GetHeight() - 1);
    if constexpr (BuildTraits::kGrey) {
      right = std::min<int16_t>(right, kTile - 1);
      bottom = std::min<int16_t>(bottom, kTile - 1);
    }
    LcdBlit(x, y, image, 0, 0, right, bottom);
  } else {
    LcdFillRect(x, y, static_cast<int16_t>(x + kTile - 1), static_cast<int16_t>(y + kTile - 1), kBlack);
  }
}

void CloseGame() {
  // Deletes the game inside the call.
  if (CSystem* system = CSystem::Get()) system->CloseOverlay();
}

}  // namespace

// A linear congruential generator, seeded from the time of day at the first call. The result comes
// from the bits above the low 16, since the low bits of such a generator repeat with short
// periods. From a seed of 1 the next state is 1103527590, its upper part is 16838, and Next(3)
// gives 2. For n of 0 or less the state still advances and the result is 0.
int CGameRandom::Next(int n) {
  if (!m_seeded) {
    m_seed = GetTimeOfDay();
    m_seeded = true;
  }
  m_seed = m_seed * 1103515245u + 12345u;
  return n > 0 ? static_cast<int>((m_seed >> 16) % static_cast<uint32_t>(n)) : 0;
}

// --- Tile game ---

CCascadeGame::CCascadeGame(CWidget* parent) : CFrameWidget(parent, 0, 0, 240, 320) {
  SetColors(kWhite, kWhite, kWhite, kBlack);
  m_font = SystemFont(1);
  static const char* const kNames[3] = {"casc1", "casc2", "casc3"};
  for (int i = 0; i < 3; ++i) m_tiles[i] = new CBitmap(kNames[i]);
  // Bytes of 0xFF make each 16-bit cell -1, a negative value, which the game's methods treat as no
  // tile.
  std::memset(m_board, 0xFF, sizeof(m_board));
  ForgetDrawn(&m_drawn[0][0], kRows * kColumns);
  // Comes last because it draws, which needs the font and the tile pictures.
  NewGame();
}

CCascadeGame::~CCascadeGame() {
  for (CBitmap*& tile : m_tiles) {
    delete tile;
    tile = nullptr;
  }
}

// The high score is left alone, so it lasts as long as the game object.
void CCascadeGame::NewGame() {
  m_score = 0;
  for (auto& row : m_board) {
    for (int16_t& cell : row) cell = static_cast<int16_t>(m_random.Next(3));
  }
  m_columnCount = kColumns;
  // The drawing methods return at once while the game is not visible, so it must be shown before
  // Redraw.
  Show(true);
  Redraw();
}

// The base class draws the frame's own area first. The drawn board no longer matches the screen
// after that, which is why a full Redraw follows and not just DrawBoard.
void CCascadeGame::Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  CFrameWidget::Draw(left, top, right, bottom);
  Redraw();
}

void CCascadeGame::Redraw() {
  ForgetDrawn(&m_drawn[0][0], kRows * kColumns);
  DrawHeader();
  DrawBoard();
}

void CCascadeGame::DrawHeader() {
  if (!IsVisible()) return;
  std::snprintf(m_scoreText, sizeof(m_scoreText), "%08u", static_cast<unsigned>(m_score));
  std::snprintf(m_highScoreText, sizeof(m_highScoreText), "HIGH SCORE: %08u", static_cast<unsigned>(m_highScore));
  int16_t x = GetLeft();
  int16_t y = GetTop();
  int16_t right = static_cast<int16_t>(x + 239);
  int16_t bottom = static_cast<int16_t>(y + kHeader - 1);
  // Clears the bar first, since the new digits would otherwise be drawn over the old ones.
  LcdFillRect(x, y, right, bottom, kGrey);
  DrawShadowedText(x, static_cast<int16_t>(y + 4), m_font, m_highScoreText, right, bottom);
  DrawShadowedText(x, static_cast<int16_t>(y + 24), m_font, m_scoreText, right, bottom);
}

// Draws the cells whose value differs from m_drawn and records what it drew. Touch can therefore
// call it after each stage of a move at little cost.
void CCascadeGame::DrawBoard() {
  if (!IsVisible()) return;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      int16_t value = m_board[r][c];
      // A marked cell shows as empty.
      if (value < 0) value = kEmpty;
      if (m_drawn[r][c] == value) continue;
      int16_t x = static_cast<int16_t>(GetLeft() + kCell * c);
      int16_t y = static_cast<int16_t>(GetTop() + kHeader + kCell * r);
      if (value >= 0 && value < 3) {
        DrawImage(x, y, m_tiles[value]);
      } else {
        LcdFillRect(x, y, static_cast<int16_t>(x + kCell - 1), static_cast<int16_t>(y + kCell - 1), kWhite);
      }
      m_drawn[r][c] = value;
    }
  }
}

// A flood fill with its own stack instead of recursion. It marks the tiles of one colour joined by
// their sides, returns how many there are and sets firstColumn to the leftmost column reached. An
// empty cell or a lone tile gives 0 and leaves the board as it was.
int CCascadeGame::MarkGroup(int row, int column, int* firstColumn) {
  int16_t colour = m_board[row][column];
  if (colour < 0) return 0;
  std::vector<std::pair<int, int>> pending{{row, column}};
  // A cell is marked when it is pushed, not when it is popped, so it cannot enter the stack twice
  // and be counted twice.
  m_board[row][column] = kMarked;
  int count = 0;
  *firstColumn = column;
  while (!pending.empty()) {
    auto [r, c] = pending.back();
    pending.pop_back();
    ++count;
    if (c < *firstColumn) *firstColumn = c;
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& step : kSteps) {
      int nr = r + step[0];
      int nc = c + step[1];
      if (nr < 0 || nr >= kRows || nc < 0 || nc >= m_columnCount) continue;
      if (m_board[nr][nc] != colour) continue;
      m_board[nr][nc] = kMarked;
      pending.push_back({nr, nc});
    }
  }
  // With a count of 1 no neighbour was marked, so restoring the starting cell restores the whole
  // board.
  if (count < 2) {
    // A lone tile: nothing happens.
    m_board[row][column] = colour;
    return 0;
  }
  return count;
}

void CCascadeGame::ApplyGravity(int firstColumn) {
  // The tiles of each column settle at the bottom in their order; marked cells become empty.
  for (int c = firstColumn; c < m_columnCount; ++c) {
    // The write position starts at the bottom and is never above the row being read, so no unread
    // tile is overwritten. A column that holds 1, marked, 2 from the bottom up becomes 1, 2,
    // empty.
    int to = kRows - 1;
    for (int r = kRows - 1; r >= 0; --r) {
      if (m_board[r][c] >= 0) m_board[to--][c] = m_board[r][c];
    }
    for (; to >= 0; --to) m_board[to][c] = kEmpty;
  }
}

// Must run after ApplyGravity: only then does an empty bottom cell mean that the whole column is
// empty. Columns are copied to the left in place, which works because kept never exceeds c. If
// column 1 of three is empty, column 2 moves to 1 and the count becomes 2.
void CCascadeGame::CloseGaps() {
  int kept = 0;
  for (int c = 0; c < m_columnCount; ++c) {
    if (m_board[kRows - 1][c] < 0) continue;
    if (kept != c) {
      for (int r = 0; r < kRows; ++r) m_board[r][kept] = m_board[r][c];
    }
    ++kept;
  }
  // The freed columns are emptied, so their old tiles neither show nor count as moves.
  for (int c = kept; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) m_board[r][c] = kEmpty;
  }
  m_columnCount = kept;
}

// Looking down and to the right is enough: each pair of neighbours is met once, from its upper or
// left tile.
bool CCascadeGame::HasMove() const {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      int16_t colour = m_board[r][c];
      if (colour < 0) continue;
      if (r + 1 < kRows && m_board[r + 1][c] == colour) return true;
      if (c + 1 < kColumns && m_board[r][c + 1] == colour) return true;
    }
  }
  return false;
}

// Takes a position relative to the game and plays one whole move: mark, score, settle, close the
// gaps, then test for the end.
void CCascadeGame::Touch(int16_t x, int16_t y) {
  // Rejected before dividing, because integer division rounds toward zero: y = 47 would give -1 /
  // 16 = 0 and hit the top row from inside the header.
  if (y < kHeader || x < 0) return;
  int column = x / kCell;
  int row = (y - kHeader) / kCell;
  if (row >= kRows || column >= m_columnCount) return;
  int firstColumn = column;
  int count = MarkGroup(row, column, &firstColumn);
  if (count == 0) return;
  // Larger groups pay more per tile: 2 tiles give 3 points, 5 tiles give 15.
  m_score += static_cast<uint32_t>(count * (count + 1) / 2);
  if (m_highScore < m_score) m_highScore = m_score;
  DrawHeader();
  // The three board drawings show the stages one after the other: the group vanishes, the tiles
  // settle, the columns close up.
  DrawBoard();
  // Columns left of the group have not changed, so settling starts at its leftmost column.
  ApplyGravity(firstColumn);
  DrawBoard();
  CloseGaps();
  DrawBoard();
  if (HasMove()) return;
  PlayTone(1000, 400, 50);
  // CloseGaps packs the remaining columns to the left, so an empty bottom cell in column 0 proves
  // that no tile is left. That earns the bonus.
  if (m_board[kRows - 1][0] < 0) {
    // Every column has gone: the board is empty.
    m_score += 1000;
    if (m_highScore < m_score) m_highScore = m_score;
    DrawHeader();
  }
}

// While the display is off, events are reported as handled and change nothing.
bool CCascadeGame::HandleEvent(CFirmwareEvent* event) {
  if (!IsDisplayOn()) return true;
  switch (event->GetKind()) {
    case BuildTraits::kKindPen: {
      auto* pen = static_cast<CPenEvent*>(event);
      if (pen->IsDown()) {
        // The pen reports screen positions, while Touch works from the game's top-left corner.
        Touch(static_cast<int16_t>(pen->GetX() - GetLeft()), static_cast<int16_t>(pen->GetY() - GetTop()));
      }
      return true;
    }
    case BuildTraits::kKindKey: {
      auto* key = static_cast<CKeyEvent*>(event);
      if (key->IsPressed() && key->GetCode() == 5) {
        NewGame();
      } else if (key->IsPressed() && key->GetCode() == 6) {
        // The game no longer exists after this call, so no member may be used on the way out.
        CloseGame();
      }
      return true;
    }
    default:
      return false;
  }
}

// --- Falling blocks ---

namespace {

// Rows are read up to the first null, and X marks a filled cell. The colour is also the value
// stored in the board when the piece lands.
struct PieceShape {
  const char* rows[4];
  uint16_t colour;
};

// The index is the type that Fill takes, 0 to 6. The colours 1 to 7 each occur once, which leaves
// 0 free to mean an empty cell.
const PieceShape kPieces[7] = {
    {{".X.", "XXX", nullptr, nullptr}, 7}, {{"XX", "XX", nullptr, nullptr}, 6}, {{"X.", "XX", ".X", nullptr}, 4},
    {{".X", "XX", "X.", nullptr}, 3},      {{"X..", "XXX", nullptr, nullptr}, 5}, {{"XXX", "X..", nullptr, nullptr}, 1},
    {{"X", "X", "X", "X"}, 2},
};

// Images of the colours 1 to 7; the grey build draws every piece with the one picture "Unit".
const char* const kCellImages[7] = {"Unit_b", "Unit_lb", "Unit_r", "Unit_g", "Unit_m", "Unit", "Unit_y"};
constexpr int kCellImageCount = BuildTraits::kGrey ? 1 : 7;
const char* const kGreyCellImage = "Unit";

// The hard keys that move the piece: the grey remote's left, right, vol- and vol+; the colour
// remote's left, right, and keys 0 and 1.
constexpr uint8_t kLeftKey = BuildTraits::kGrey ? 0 : 7;
constexpr uint8_t kRightKey = BuildTraits::kGrey ? 1 : 8;
constexpr uint8_t kDropKey = BuildTraits::kGrey ? 2 : 0;
constexpr uint8_t kRotateKey = BuildTraits::kGrey ? 3 : 1;

// Kept outside the game object so that the static IsPaused and SetPaused work without a game. The
// value outlives a game, and NewGame does not change it.
bool g_blocksPaused = false;

}  // namespace

// Picks a random type and 0 to 3 quarter turns, then places the piece just above the board, from
// where it falls into view.
CBlockPiece::CBlockPiece(CBlocksGame* game) : m_game(game) {
  CGameRandom& random = game->Random();
  Fill(random.Next(7));
  int turns = random.Next(4);
  // Turned without a test, because the piece has no position yet.
  for (int i = 0; i < turns; ++i) Rotate(false);
  m_row = -m_height;
  // Must follow the turns, which swap width and height. A piece 3 wide gets a column from 0 to 7,
  // so its right edge stays within the 10 columns.
  m_column = random.Next(11 - m_width);
}

CBlockPiece::CBlockPiece(CBlocksGame* game, int type, int column, int row) : m_game(game) {
  Fill(type);
  m_column = column;
  m_row = row;
}

// Type must be a valid index into kPieces. Width and height are measured from the shape's strings,
// so they describe the piece's box within the 4 by 4 grid.
void CBlockPiece::Fill(int type) {
  const PieceShape& shape = kPieces[type];
  std::memset(m_grid, 0, sizeof(m_grid));
  m_current = 0;
  m_width = 0;
  m_height = 0;
  // The limit of 4 is needed beside the null test, since the upright bar uses all four rows and
  // has no null at its end.
  for (int r = 0; r < 4 && shape.rows[r]; ++r) {
    m_height = r + 1;
    for (int c = 0; shape.rows[r][c]; ++c) {
      if (c + 1 > m_width) m_width = c + 1;
      if (shape.rows[r][c] == 'X') m_grid[0][r][c] = 1;
    }
  }
  m_colour = shape.colour;
}

// Grid and size are parameters so that Rotate can test the turned shape before adopting it.
bool CBlockPiece::Fits(int grid, int width, int height, int column, int row) const {
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      if (!m_grid[grid][r][c]) continue;
      int bc = column + c;
      int br = row + r;
      if (bc < 0 || bc >= CBlocksGame::kColumns || br >= CBlocksGame::kRows) return false;
      // Cells above the top edge are allowed, since a new piece starts there, and they must not be
      // looked up in the board.
      if (br >= 0 && m_game->IsFilled(bc, br)) return false;
    }
  }
  return true;
}

// A refused move leaves the position unchanged. OnFall takes a refused step down as the sign that
// the piece has landed.
bool CBlockPiece::Move(int dx, int dy) {
  if (!Fits(m_current, m_width, m_height, m_column + dx, m_row + dy)) return false;
  m_column += dx;
  m_row += dy;
  return true;
}

// Builds a clockwise turn in the spare grid and then switches to it, so a failed test leaves the
// current shape untouched. The top-left corner of the box stays in place.
bool CBlockPiece::Rotate(bool test) {
  int other = 1 - m_current;
  // The spare grid still holds an earlier shape, whose cells would otherwise remain in the new
  // one.
  std::memset(m_grid[other], 0, sizeof(m_grid[other]));
  // A cell at column c, row r goes to column h - 1 - r, row c.
  for (int r = 0; r < m_height; ++r) {
    // In a piece 3 wide and 2 high, the cell at column 2, row 0 goes to column 1, row 2.
    for (int c = 0; c < m_width; ++c) m_grid[other][c][m_height - 1 - r] = m_grid[m_current][r][c];
  }
  // Height and width are passed in swapped order because the members still describe the shape
  // before the turn.
  if (test && !Fits(other, m_height, m_width, m_column, m_row)) return false;
  m_current = other;
  int width = m_width;
  m_width = m_height;
  m_height = width;
  return true;
}

// Gives 0 outside the piece's box and for its unfilled cells, so DrawBoard can ask for any board
// position.
uint16_t CBlockPiece::ColourAt(int column, int row) const {
  int c = column - m_column;
  int r = row - m_row;
  if (c < 0 || r < 0 || c >= m_width || r >= m_height) return 0;
  return m_grid[m_current][r][c] ? m_colour : 0;
}

// Copies the piece into the board. Cells still above the top edge are dropped, as the board has no
// row for them.
void CBlockPiece::Land() {
  for (int r = 0; r < m_height; ++r) {
    for (int c = 0; c < m_width; ++c) {
      int br = m_row + r;
      if (m_grid[m_current][r][c] && br >= 0) m_game->SetCell(m_column + c, br, m_colour);
    }
  }
}

bool CBlocksGame::IsPaused() { return g_blocksPaused; }
void CBlocksGame::SetPaused(bool paused) { g_blocksPaused = paused; }

CBlocksGame::CBlocksGame(CWidget* parent) : CFrameWidget(parent, 0, 0, 240, 320) {
  SetColors(kWhite, kWhite, kWhite, kBlack);
  m_font = SystemFont(1);
  for (int i = 0; i < kCellImageCount; ++i) m_cells[i] = new CBitmap(BuildTraits::kGrey ? kGreyCellImage : kCellImages[i]);
  // The ids let HandleEvent tell the two timers apart. The fall timer must exist before NewGame,
  // which starts it.
  m_fallTimer = new CTimer(this, 0, kFallTimer);
  m_repeatTimer = new CTimer(this, 0, kRepeatTimer);
  Show(true);
  NewGame();
}

CBlocksGame::~CBlocksGame() {
  delete m_fallTimer;
  delete m_repeatTimer;
  delete m_piece;
  delete m_next;
  // The grey build loads one picture only; the loop visits the other entries as well, so they must
  // be null there.
  for (CBitmap*& cell : m_cells) {
    delete cell;
    cell = nullptr;
  }
}

void CBlocksGame::NewGame() {
  delete m_piece;
  m_piece = nullptr;
  delete m_next;
  m_next = nullptr;
  std::memset(m_board, 0, sizeof(m_board));
  // Sets the drawn values to something outside 0 to 7, so the next DrawBoard draws each cell.
  std::memset(m_drawn, 0xFF, sizeof(m_drawn));
  DrawSide();
  m_score = 0;
  m_threshold = 100;
  DrawScore();
  m_piece = new CBlockPiece(this);
  m_next = new CBlockPiece(this);
  DrawPreview();
  DrawBoard();
  m_fallPeriod = 500;
  m_fallTimer->Start(m_fallPeriod);
}

// Takes ownership of the piece and deletes the old one, so it must not be given the piece already
// held.
void CBlocksGame::SetPiece(CBlockPiece* piece) {
  delete m_piece;
  m_piece = piece;
  DrawBoard();
}

void CBlocksGame::AddScore(uint32_t points) {
  m_score += points;
  // A score that no longer fits the eight digits starts again from 0.
  if (m_score > kMaxScore) m_score = 0;
  // Each time the score passes the threshold, the game speeds up and the next threshold is ten
  // times as high: the period falls from 500 to 400 above 100 points, to 300 above 1000, and stops
  // at 100.
  if (m_score > m_threshold && m_fallPeriod > 100) {
    m_threshold *= 10;
    m_fallPeriod -= 100;
    // A period of 0 means the timer is stopped, and scoring must not set it going again.
    if (m_fallTimer->GetPeriod() != 0) m_fallTimer->Start(m_fallPeriod);
  }
  DrawScore();
}

void CBlocksGame::Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  CFrameWidget::Draw(left, top, right, bottom);
  Redraw();
}

void CBlocksGame::Redraw() {
  std::memset(m_drawn, 0xFF, sizeof(m_drawn));
  DrawSide();
  DrawScore();
  DrawPreview();
  DrawBoard();
}

// Colours 1 to 7 select pictures 0 to 6, or the single picture of the grey build. Other values
// fill the tile with emptyColour, white on the board and grey in the preview.
void CBlocksGame::DrawCell(int16_t x, int16_t y, uint16_t colour, uint8_t emptyColour) {
  if (colour >= 1 && colour <= 7) {
    DrawImage(x, y, m_cells[kCellImageCount == 1 ? 0 : colour - 1]);
  } else {
    LcdFillRect(x, y, static_cast<int16_t>(x + kTile - 1), static_cast<int16_t>(y + kTile - 1), emptyColour);
  }
}

void CBlocksGame::DrawBoard() {
  if (!IsVisible()) return;
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      uint16_t value = m_board[c][r];
      // The falling piece is not stored in the board but laid over it here. Moving it therefore
      // redraws just the cells it leaves and enters.
      if (m_piece && value == 0) value = m_piece->ColourAt(c, r);
      if (m_drawn[c][r] == value) continue;
      DrawCell(static_cast<int16_t>(GetLeft() + kCell * c), static_cast<int16_t>(GetTop() + kCell * r), value, kWhite);
      m_drawn[c][r] = value;
    }
  }
}

// The panel starts at 160, right of 10 columns of 16 pixels. The grey area inside the black one
// leaves a border 2 pixels wide. It covers the score and the preview, so both are drawn after it.
void CBlocksGame::DrawSide() {
  if (!IsVisible()) return;
  int16_t x = GetLeft();
  int16_t y = GetTop();
  LcdFillRect(static_cast<int16_t>(x + 160), y, static_cast<int16_t>(x + 239), static_cast<int16_t>(y + 319), kBlack);
  LcdFillRect(static_cast<int16_t>(x + 162), static_cast<int16_t>(y + 2), static_cast<int16_t>(x + 237),
              static_cast<int16_t>(y + 317), kGrey);
}

void CBlocksGame::DrawScore() {
  std::snprintf(m_scoreText, sizeof(m_scoreText), "%08u", static_cast<unsigned>(m_score));
  if (!IsVisible()) return;
  int16_t x = GetLeft();
  int16_t y = GetTop();
  int16_t left = static_cast<int16_t>(x + 164);
  int16_t top = static_cast<int16_t>(y + 20);
  int16_t right = static_cast<int16_t>(x + 236);
  int16_t bottom = static_cast<int16_t>(y + 36);
  LcdFillRect(left, top, right, bottom, kGrey);
  if (!m_font) return;
  CTextString line(m_scoreText);
  LcdDrawText(left, top, m_font->GetHandle(), kShadow, line, left, top, right, bottom);
  LcdDrawText(static_cast<int16_t>(left - 1), static_cast<int16_t>(top - 1), m_font->GetHandle(), kBlack, line,
              static_cast<int16_t>(left - 1), static_cast<int16_t>(top - 1), right, bottom);
}

void CBlocksGame::DrawPreview() {
  if (!IsVisible()) return;
  // All 16 cells are drawn, the empty ones too, so that nothing remains of a larger piece shown
  // before.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      uint16_t colour = m_next && r < m_next->GetHeight() && c < m_next->GetWidth() && m_next->Filled(c, r)
                            ? m_next->GetColour()
                            : 0;
      DrawCell(static_cast<int16_t>(GetLeft() + 168 + kCell * c), static_cast<int16_t>(GetTop() + 100 + kCell * r),
               colour, kGrey);
    }
  }
}

// Works from the bottom up and moves to the next row only when the current one is not full. Each
// removed row gives 10 points; a piece that completes two rows brings 20, plus the 1 that OnFall
// adds for landing.
void CBlocksGame::RemoveFullRows() {
  for (int r = kRows - 1; r >= 0;) {
    bool full = true;
    for (int c = 0; c < kColumns && full; ++c) full = m_board[c][r] != 0;
    if (!full) {
      --r;
      continue;
    }
    for (int c = 0; c < kColumns; ++c) {
      // Copies from the full row upwards, so each cell is read before it is overwritten. Row 0 has
      // nothing above it and is cleared.
      for (int above = r; above > 0; --above) m_board[c][above] = m_board[c][above - 1];
      m_board[c][0] = 0;
    }
    AddScore(10);
    // The same row is tested again: the row above has moved into it.
  }
}

// One step of the game: the piece moves down, or it lands, full rows go and the next piece takes
// over.
void CBlocksGame::OnFall() {
  if (!m_piece) return;
  if (m_piece->Move(0, 1)) {
    DrawBoard();
    return;
  }
  m_piece->Land();
  delete m_piece;
  // Must be null before the board is drawn, as DrawBoard would otherwise use the deleted piece.
  m_piece = nullptr;
  RemoveFullRows();
  AddScore(1);
  bool topFilled = false;
  for (int c = 0; c < kColumns; ++c) topFilled = topFilled || m_board[c][0] != 0;
  // Tested after the full rows are gone, so a removal can still clear the top row. If a tile is
  // left there the game is over: the timer stops and m_piece stays null, which makes OnKey ignore
  // the moving keys until NewGame.
  if (topFilled) {
    m_fallTimer->Start(0);
    if (CSystem* system = CSystem::Get()) system->PlayErrorBeep();
  } else {
    // Ownership passes from m_next to m_piece; m_next gets a new piece at once, so the old pointer
    // is not kept twice.
    m_piece = m_next;
    m_next = new CBlockPiece(this);
    DrawPreview();
  }
  DrawBoard();
}

bool CBlocksGame::OnKey(uint8_t code, bool pressed) {
  if (!pressed) {
    if (code == kLeftKey) m_leftHeld = false;
    if (code == kRightKey) m_rightHeld = false;
    return true;
  }
  if (m_piece && !g_blocksPaused) {
    bool moved = false;
    // Goes down until a move is refused. The piece is not landed here; the next OnFall does that,
    // so it can still be shifted until then.
    if (code == kDropKey) {
      while (m_piece->Move(0, 1)) moved = true;
    } else if (code == kRotateKey) {
      moved = m_piece->Rotate(true);
    } else if (code == kLeftKey) {
      m_leftHeld = true;
      moved = m_piece->Move(-1, 0);
      // Starts the repeat that HandleEvent continues while the key is held.
      m_repeatTimer->Start(200);
    } else if (code == kRightKey) {
      m_rightHeld = true;
      moved = m_piece->Move(1, 0);
      m_repeatTimer->Start(200);
    }
    if (moved) DrawBoard();
  }
  if (code == 4) {
    g_blocksPaused = !g_blocksPaused;
    // Clears the held keys so that the repeat timer does not go on moving the piece during the
    // pause.
    m_leftHeld = false;
    m_rightHeld = false;
  } else if (code == 5) {
    NewGame();
  } else if (code == 6) {
    if constexpr (BuildTraits::kGrey) {
      // The System closes the game at the next key event and restarts the user interface.
      if (CSystem* system = CSystem::Get()) system->RequestRestart();
    } else {
      CloseGame();
    }
  }
  return true;
}

bool CBlocksGame::HandleEvent(CFirmwareEvent* event) {
  if (!IsDisplayOn()) return true;
  // The first event that arrives with the display on is dropped, whatever its kind.
  if (m_firstEvent) {
    m_firstEvent = false;
    return true;
  }
  switch (event->GetKind()) {
    case BuildTraits::kKindKey: {
      auto* key = static_cast<CKeyEvent*>(event);
      return OnKey(key->GetCode(), key->IsPressed());
    }
    case BuildTraits::kKindTimer: {
      uint32_t id = static_cast<CTimerEvent*>(event)->GetTimerId();
      if (id == kRepeatTimer) {
        bool moved = false;
        if (m_piece && m_leftHeld) {
          moved = m_piece->Move(-1, 0);
        } else if (m_piece && m_rightHeld) {
          moved = m_piece->Move(1, 0);
        }
        if (moved) {
          DrawBoard();
        } else {
          // Stops repeating when no key is held or the piece is blocked. Another press is then
          // needed to start it again.
          m_repeatTimer->Start(0);
        }
        return false;
      }
      if (id == kFallTimer) {
        // The fall timer keeps running during a pause and its ticks are ignored, so play resumes
        // without restarting it.
        if (!g_blocksPaused) OnFall();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace kestro::firmware
