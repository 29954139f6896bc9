#pragma once
// The two hidden games: the tile game (CCascadeGame) and the falling-blocks game (CBlocksGame).
// The System opens one of them as a full-screen overlay after its hidden key sequence and deletes
// it through CSystem::CloseOverlay (hard key 6; the grey build's blocks game asks for a restart
// instead, which closes it at the next key event). Both draw their boards straight onto the LCD and
// keep the last drawn value of each cell, so only changed cells are drawn again.

#include <cstdint>

#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CBitmap;
class CTimer;

// A game's own random numbers: seeded from the time of day on first use, then
// seed = seed * 1103515245 + 12345 and a draw is (seed >> 16) mod n.
class CGameRandom {
 public:
  int Next(int n);
  // Tests fix the sequence.
  void Seed(uint32_t seed) {
    m_seed = seed;
    m_seeded = true;
  }

 private:
  uint32_t m_seed = 0;
  bool m_seeded = false;
};

class CCascadeGame : public CFrameWidget {
 public:
  static constexpr int kRows = 17;
  static constexpr int kColumns = 15;
  static constexpr int16_t kEmpty = -1;
  static constexpr int16_t kMarked = -2;

  explicit CCascadeGame(CWidget* parent);
  ~CCascadeGame() override;

  bool HandleEvent(CFirmwareEvent* event) override;
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
  bool IsButton() const override { return false; }

  // Score 0, a random board of 15 full columns, drawn.
  void NewGame();
  // A pen touch at the point relative to the game's corner.
  void Touch(int16_t x, int16_t y);

  int16_t GetCell(int row, int column) const { return m_board[row][column]; }
  void SetCell(int row, int column, int16_t value) { m_board[row][column] = value; }
  int GetColumnCount() const { return m_columnCount; }
  void SetColumnCount(int count) { m_columnCount = count; }
  uint32_t GetScore() const { return m_score; }
  uint32_t GetHighScore() const { return m_highScore; }
  CGameRandom& Random() { return m_random; }
  // Whether two edge-adjacent tiles share a colour anywhere on the board.
  bool HasMove() const;
  // Draws every cell and the header again.
  void Redraw();

 private:
  int MarkGroup(int row, int column, int* firstColumn);
  void ApplyGravity(int firstColumn);
  void CloseGaps();
  void DrawBoard();
  void DrawHeader();

  int16_t m_board[kRows][kColumns];
  int16_t m_drawn[kRows][kColumns];
  int m_columnCount = kColumns;
  CDeviceFont* m_font = nullptr;
  CBitmap* m_tiles[3] = {nullptr, nullptr, nullptr};
  uint32_t m_score = 0;
  uint32_t m_highScore = 0;
  char m_scoreText[32] = {};
  char m_highScoreText[40] = {};
  CGameRandom m_random;
};

class CBlocksGame;

// A falling piece: its 4 x 4 grid in the current orientation, size in cells and the board cell of
// its top-left corner (the row is negative while it is above the board).
class CBlockPiece {
 public:
  // A random piece above the board, turned a random number of times.
  explicit CBlockPiece(CBlocksGame* game);
  // A piece of the given type, unturned, at the column (tests).
  CBlockPiece(CBlocksGame* game, int type, int column, int row);

  // Refused (false) when a cell would land on a filled cell or outside the sides or the bottom.
  bool Move(int dx, int dy);
  // A quarter turn clockwise; with the test it is refused where a turned cell would not fit.
  bool Rotate(bool test);
  // The piece's colour at the board cell, or 0.
  uint16_t ColourAt(int column, int row) const;
  // Writes the cells into the board (cells above the board are dropped).
  void Land();

  uint16_t GetColour() const { return m_colour; }
  int GetColumn() const { return m_column; }
  int GetRow() const { return m_row; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  bool Filled(int column, int row) const { return m_grid[m_current][row][column] != 0; }

 private:
  void Fill(int type);
  bool Fits(int grid, int width, int height, int column, int row) const;

  uint8_t m_grid[2][4][4] = {};
  int m_current = 0;
  int m_width = 0;
  int m_height = 0;
  int m_column = 0;
  int m_row = 0;
  CBlocksGame* m_game;
  uint16_t m_colour = 0;
};

class CBlocksGame : public CFrameWidget {
 public:
  static constexpr int kColumns = 10;
  static constexpr int kRows = 20;
  static constexpr uint32_t kFallTimer = 0;
  static constexpr uint32_t kRepeatTimer = 1;

  explicit CBlocksGame(CWidget* parent);
  ~CBlocksGame() override;

  bool HandleEvent(CFirmwareEvent* event) override;
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
  bool IsButton() const override { return false; }

  void NewGame();
  // The pause flag outlives the game: the next game opens paused too.
  static bool IsPaused();
  static void SetPaused(bool paused);

  uint16_t GetCell(int column, int row) const { return m_board[column][row]; }
  void SetCell(int column, int row, uint16_t value) { m_board[column][row] = value; }
  bool IsFilled(int column, int row) const { return m_board[column][row] != 0; }
  uint32_t GetScore() const { return m_score; }
  void AddScore(uint32_t points);
  uint32_t GetFallPeriod() const { return m_fallPeriod; }
  CBlockPiece* GetPiece() const { return m_piece; }
  CBlockPiece* GetNextPiece() const { return m_next; }
  // Replaces the current piece (tests).
  void SetPiece(CBlockPiece* piece);
  CTimer* GetFallTimer() const { return m_fallTimer; }
  CTimer* GetRepeatTimer() const { return m_repeatTimer; }
  CGameRandom& Random() { return m_random; }
  void Redraw();

 private:
  bool OnKey(uint8_t code, bool pressed);
  void OnFall();
  void RemoveFullRows();
  void DrawBoard();
  void DrawSide();
  void DrawScore();
  void DrawPreview();
  void DrawCell(int16_t x, int16_t y, uint16_t colour, uint8_t emptyColour);

  uint16_t m_board[kColumns][kRows];
  uint16_t m_drawn[kColumns][kRows];
  bool m_firstEvent = true;
  bool m_leftHeld = false;
  bool m_rightHeld = false;
  CBlockPiece* m_piece = nullptr;
  CBlockPiece* m_next = nullptr;
  CDeviceFont* m_font = nullptr;
  CBitmap* m_cells[7] = {};
  uint32_t m_fallPeriod = 500;
  uint32_t m_score = 0;
  uint32_t m_threshold = 100;
  CTimer* m_fallTimer = nullptr;
  CTimer* m_repeatTimer = nullptr;
  char m_scoreText[32] = {};
  CGameRandom m_random;
};

}  // namespace kestro::firmware
