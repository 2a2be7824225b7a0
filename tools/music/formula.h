// Small arithmetic formulas for wave cycles and envelopes in a score:
// numbers, + - * / ^, parentheses, the variables of the table being filled and a few functions.
#pragma once

#include <string>

namespace sqm {

struct FormulaInput {
    double x; // position in the table, 0 <= x < 1
    double i; // index in the table
};

// Evaluates `text` for one entry. False, with a message, when the formula cannot be read.
bool EvaluateFormula(const std::string& text, const FormulaInput& input, double* value, std::string* error);

} // namespace sqm
