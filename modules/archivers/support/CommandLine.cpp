/*
 * Cuts a command line into tokens and sorts them by form and position. Parse first separates
 * switches and the command word from the positional arguments, then takes archive, folder and
 * names from those in order. Response files feed their lines into the same name list, at the place
 * where they were mentioned.
 */
#include "modules/archivers/support/CommandLine.h"

#include <fstream>

namespace arc {

namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

// Quotes may open and close inside a token, so a" b"c yields "a bc", and an empty pair yields an
// empty token. Inside quotes a doubled quote is one literal quote. An unclosed quote fails the
// whole line.
bool Tokenize(const char* line, std::vector<Token>& tokens) {
  const std::string s = line ? line : "";
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
      ++i;
    if (i >= s.size())
      break;
    Token token;
    bool inQuotes = false;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"') {
        token.quoted = true;
        if (inQuotes && i + 1 < s.size() && s[i + 1] == '"') {
          token.text += '"';
          i += 2;
          continue;
        }
        inQuotes = !inQuotes;
        ++i;
        continue;
      }
      if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
        break;
      token.text += c;
      ++i;
    }
    if (inQuotes)
      return false;
    tokens.push_back(std::move(token));
  }
  return true;
}

bool EndsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

}  // namespace

std::string Unquote(const std::string& text) {
  std::vector<Token> tokens;
  // An unquoted line such as my file.txt splits into two tokens, so it is returned whole instead
  // of losing its second word.
  if (!Tokenize(text.c_str(), tokens) || tokens.size() != 1) {
    std::string t = text;
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
      t = t.substr(1, t.size() - 2);
    return t;
  }
  return tokens[0].text;
}

// With a command word and marker "@", the line e a.lzh out/ *.txt @list gives command e, archive
// a.lzh, folder out/, and names *.txt plus the lines of list. Results are added to the fields
// without clearing them, so each line needs a fresh object.
bool CommandLine::Parse(const char* line, bool commandWord, const std::string& markers) {
  std::vector<Token> tokens;
  if (!Tokenize(line, tokens)) {
    error_ = "unbalanced quote in the command line";
    return false;
  }
  std::vector<std::string> positional;
  for (const Token& token : tokens) {
    // Quoting lets a name begin with a dash, and a lone dash is an ordinary argument.
    if (!token.quoted && token.text.size() > 1 && token.text[0] == '-') {
      switches_.push_back(token.text);
      continue;
    }
    if (commandWord && command_.empty() && !token.quoted && positional.empty()) {
      command_ = token.text;
      continue;
    }
    positional.push_back(token.text);
  }
  size_t next = 0;
  if (next < positional.size())
    archive_ = positional[next++];
  if (next < positional.size() && EndsWithSeparator(positional[next]))
    folder_ = positional[next++];
  for (; next < positional.size(); ++next) {
    const std::string& name = positional[next];
    if (name.size() > 1 && markers.find(name[0]) != std::string::npos) {
      if (!ReadResponseFile(name.substr(1)))
        return false;
      continue;
    }
    names_.push_back(name);
  }
  return true;
}

bool CommandLine::ReadResponseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error_ = "cannot read the response file " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened as binary, so the carriage return of a CRLF line is still there and must
    // be cut off.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.pop_back();
    const std::string name = Unquote(line);
    if (!name.empty())
      names_.push_back(name);
  }
  return true;
}

}  // namespace arc
