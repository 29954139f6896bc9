// Loaded into a program under test (LD_PRELOAD=<build>/tests/libkestro-label-log.so): every text the
// program gives a GTK label goes on a line of its own at the end of the file KESTRO_LABEL_LOG names
// (a line break inside it written as "\n"), so that a test reads from outside the program the text a
// window shows, line by line as the window shows it. The labels are set as before.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" {

struct GtkLabelOpaque;
typedef struct GtkLabelOpaque GtkLabel;
typedef void (*SetText)(GtkLabel*, const char*);

static void Record(const char* text) {
  const char* path = std::getenv("KESTRO_LABEL_LOG");
  if (!path || !text) return;
  std::FILE* log = std::fopen(path, "a");
  if (!log) return;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') std::fputs("\\n", log);
    else std::fputc(*c, log);
  }
  std::fputc('\n', log);
  std::fclose(log);
}

#define KESTRO_LABEL_SETTER(name)                                        \
  void name(GtkLabel* label, const char* text) {                        \
    static SetText real;                                                 \
    if (!real) real = reinterpret_cast<SetText>(dlsym(RTLD_NEXT, #name)); \
    Record(text);                                                        \
    if (real) real(label, text);                                         \
  }

KESTRO_LABEL_SETTER(gtk_label_set_text)
KESTRO_LABEL_SETTER(gtk_label_set_text_with_mnemonic)
KESTRO_LABEL_SETTER(gtk_label_set_markup)
KESTRO_LABEL_SETTER(gtk_label_set_markup_with_mnemonic)
KESTRO_LABEL_SETTER(gtk_label_set_label)

}  // extern "C"
