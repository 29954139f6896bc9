#pragma once
// Pixels straight from the X server, for the tests' own looks at the screen: a rectangle of a
// window, or the whole screen through shared memory (MIT-SHM) where the server offers it, as 8-bit
// RGB; and such a picture written as a PNG file, quickly (rows unfiltered, the quickest
// compression: a screen of flat colours stays small).
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdio>
#include <vector>

namespace kestro::test {

// The code of the last X error on a connection whose errors are noted (NoteXErrors), 0 for none.
extern int g_xError;
// Notes X errors in g_xError instead of ending the process (a window may go while it is looked at).
void NoteXErrors();

// A rectangle of pixels, 8-bit RGB, rows one after the other.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// What part of a width x height picture the rectangle (x, y, w, h) covers; false when none.
bool Clip(int width, int height, long& x, long& y, long& w, long& h);

// The connection and, where the server offers shared memory (MIT-SHM), a segment the server writes
// a whole-screen picture into: a screenshot then crosses no socket. It closes the display it is given.
struct Connection {
  explicit Connection(Display* d = nullptr) : display(d) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // The root window's picture in shared memory, made on the first call; null where there is none.
  XImage* SharedImage(const XWindowAttributes& root);

  Display* display = nullptr;
  XShmSegmentInfo shm{};
  XImage* shared = nullptr;  // the size of the root window
};

// The rectangle (x, y, w, h) of `window`, clipped to it (the whole window when w is 0); false when
// the window has gone (g_xError) or the rectangle lies outside it (an empty picture).
bool Capture(Connection& screen, Window window, long x, long y, long w, long h, Picture& out);

// The picture as a PNG file written to `to` (rows unfiltered, the quickest compression); false,
// saying so on standard error, when it cannot be written.
bool WritePng(const Picture& picture, FILE* to);

}  // namespace kestro::test
