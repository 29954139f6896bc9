#pragma once
// Small text helpers of the editor: message formatting, the main window's title, file filters.

#include <string>
#include <vector>

namespace kestro::app {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// Fills "%s" and "%d" from `args` in order ("%%" gives "%"); a directive without an argument left
// gives nothing. The format is one of the program's own texts, never outside input.
std::string FormatPrintf(const std::string& format, const std::vector<std::string>& args);

// What the main window's title is built from.
struct TitleParts {
  std::string modelName;        // empty when no model is current
  bool developer = false;
  bool configurationOpen = false;
  std::string documentTitle;
  bool modified = false;
  // The frame asks for the active child's text (the add-to-title flag) ...
  bool addToTitle = false;
  // ... which is added while the open configuration has no view and the active child is not the
  // configuration tree's frame.
  bool configurationHasView = true;
  bool activeChildIsTree = true;
  std::string activeChildText;
};

// "KestroEdit" [" [model]"] [" [developer version]"] [" - title" [" [modified]"]] [" - child"]
std::string BuildFrameTitle(const TitleParts& parts);

// A filter of "description|pattern|...|" pairs (as the model table and the string table write them)
// turned into the form the file dialogs take: pairs joined by "|", no empty pairs, no trailing bars.
std::string ToDialogWildcard(const std::string& filter);
// The number of description/pattern pairs of such a filter.
int CountFilterEntries(const std::string& filter);

}  // namespace kestro::app
