/*
 * Turns the source line of an AND or OR element into an operator and a list of operands.
 * decision_code chooses the operator and arity from the element's code, and read_decision takes
 * both, cuts out the returned expression, splits it on that operator and compares the number of
 * pieces with the arity. The work is purely textual, so parentheses or comparisons in the
 * expression are refused, not interpreted.
 */
#include "body_decisions.h"

#include <cctype>

#include "debug/element_codes.h"

namespace {

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool is_name(const std::string& s, bool member) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  bool dot = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // One dot is allowed, with a character on each side: "TON_WARN.Q" passes, "A.B.C", ".Q" and
    // "Q." do not.
    if (c == '.' && member && !dot && i > 0 && i + 1 < s.size()) dot = true;
    else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// "!r->FAULT_2", "r->TON_WARN.Q": the operand, or false.
bool operand_of(std::string text, BodyOperand& out) {
  text = trimmed(text);
  out.negated = !text.empty() && text[0] == '!';
  // Only one "!" is taken off, so "!!r->A" still starts with "!" and fails the next test.
  if (out.negated) text = trimmed(text.substr(1));
  // Four characters are the three of "r->" plus at least one of the name; testing the size first
  // keeps the indexing in range.
  if (text.size() < 4 || (text[0] != 'r' && text[0] != 'd') || text.compare(1, 2, "->") != 0) return false;
  out.field = text.substr(3);
  return is_name(out.field, true);
}

// The expression between "return " and the ";" that closes it.
bool expression_of(const std::string& line, std::string& out) {
  const size_t lambda = line.find("[&]");
  // A failed search passes npos on to the next step, so the single test of end covers all three.
  const size_t ret = lambda == std::string::npos ? lambda : line.find("return ", lambda);
  const size_t end = ret == std::string::npos ? ret : line.find(';', ret);
  if (end == std::string::npos) return false;
  out = line.substr(ret + 7, end - ret - 7);
  return true;
}

}  // namespace

bool decision_code(uint32_t code, std::string& op, unsigned& arity) {
  using qv::Code;
  switch (static_cast<Code>(code)) {
    case Code::AND_BOOL: op = "AND", arity = 2; return true;
    case Code::AND_BOOL3: op = "AND", arity = 3; return true;
    case Code::AND_BOOL4: op = "AND", arity = 4; return true;
    case Code::OR_BOOL: op = "OR", arity = 2; return true;
    case Code::OR_BOOL3: op = "OR", arity = 3; return true;
    default: return false;
  }
}

bool read_decision(const BodyElement& e, const std::string& op, unsigned arity, BodyDecision& out, std::string& why) {
  std::string expression;
  if (!expression_of(e.source, expression)) {
    why = "an " + op + " element without a '[&] { return ...; }' body";
    return false;
  }
  const std::string mine = op == "AND" ? "&&" : "||", other = op == "AND" ? "||" : "&&";
  // Tested before the split so that the message names the mixed operator; otherwise a piece such
  // as "r->B || r->C" would be reported as a bad operand.
  if (expression.find(other) != std::string::npos) {
    why = "the " + op + " element's body uses " + other + ": it is not one flat " + op + " of its operands";
    return false;
  }
  out = {op, {}};
  for (size_t start = 0;;) {
    const size_t at = expression.find(mine, start);
    BodyOperand operand;
    // For "r->A && !r->B" the first piece is the five characters before "&&" and the next starts
    // at 7; without a further operator the piece runs to the end.
    const std::string text = expression.substr(start, at == std::string::npos ? at : at - start);
    if (!operand_of(text, operand)) {
      why = "the operand '" + trimmed(text) + "' of the " + op + " element is not a field or its negation";
      return false;
    }
    out.operands.push_back(operand);
    if (at == std::string::npos) break;
    start = at + mine.size();
  }
  if (out.operands.size() != arity) {
    why = "the element's code takes " + std::to_string(arity) + " operands, its body has " +
          std::to_string(out.operands.size());
    return false;
  }
  return true;
}
