// A recursive-descent reader that evaluates while it reads; formulas are short and tables
// small (256 entries at most), so reading them again for every entry costs nothing.
#include "formula.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace sqm {

namespace {

// Evaluates one formula for one table entry in a single pass over the text, without building a
// tree. The Reader's methods call each other from the loosest binding to the tightest, Sum,
// Product, Unary, Power, Atom, and Atom calls Sum again for parentheses and arguments. They share
// the position `at`, which only moves forward, and `error`. A failure moves `at` to the end of the
// text, so the methods still on the stack find no more operators and return, and EvaluateFormula
// drops their value.
constexpr double PI = 3.14159265358979323846;

// The wave shapes take a phase in cycles and repeat every cycle.
double Cycle(double x) {
    // Floor rounds down, so a negative phase lands in the cycle too: -0.25 gives -0.25 + 1 = 0.75.
    return x - std::floor(x);
}
double Saw(double x) {
    return 2.0 * Cycle(x) - 1.0;
}
double Square(double x, double duty) {
    return Cycle(x) < duty ? 1.0 : -1.0;
}
double Triangle(double x) {
    double c = Cycle(x);
    // Starts at 0 like a sine: 1 at a quarter, 0 at half, -1 at three quarters.
    return c < 0.25 ? 4.0 * c : c < 0.75 ? 2.0 - 4.0 * c : 4.0 * c - 4.0;
}
// Reproducible noise in [-1, 1] from an integer seed (the same score always gives the same file).
double Noise(double seed) {
    // The step through int64_t lets a negative seed wrap round; a negative double cast straight to
    // uint32_t is undefined. Seeds with the same floor, such as 3.2 and 3.9, give the same noise.
    uint32_t h = static_cast<uint32_t>(static_cast<int64_t>(std::floor(seed)));
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // The divisor is half of 4294967295, so h = 0 gives -1 and the largest h gives 1.
    return static_cast<double>(h) / 2147483647.5 - 1.0;
}

struct Reader {
    const std::string& text;
    const FormulaInput& input;
    size_t at = 0;
    std::string error;

    void SkipSpace() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    bool Take(char c) {
        SkipSpace();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    double Fail(const std::string& message) {
        // The first message stays, as later ones may be mere consequences: in "1/" the missing
        // divisor comes back as 0 and Product then fails for a division by zero.
        if (error.empty()) error = message + " at column " + std::to_string(at + 1);
        at = text.size();
        return 0.0;
    }

    double Sum() {
        double value = Product();
        for (;;) {
            if (Take('+'))
                value += Product();
            else if (Take('-'))
                value -= Product();
            else
                return value;
        }
    }
    double Product() {
        double value = Unary();
        for (;;) {
            if (Take('*')) {
                value *= Unary();
            } else if (Take('/')) {
                double divisor = Unary();
                // An infinity could vanish before the final check for a finite result: min(1/0, 1)
                // would give 1. The test for sqrt below likewise stops a NaN that fmin or fmax
                // would drop.
                if (divisor == 0.0) return Fail("division by zero");
                value /= divisor;
            } else {
                return value;
            }
        }
    }
    double Unary() {
        // The sign is taken before Power, so -2^2 is -(2^2) = -4.
        if (Take('-')) return -Unary();
        if (Take('+')) return Unary();
        return Power();
    }
    double Power() {
        double base = Atom();
        if (Take('^')) return std::pow(base, Unary()); // right-associative: 2^-1, 2^3^2
        return base;
    }
    double Atom() {
        SkipSpace();
        if (at >= text.size()) return Fail("formula ends too early");
        char c = text[at];
        if (Take('(')) {
            double value = Sum();
            if (!Take(')')) return Fail("')' expected");
            return value;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            const char* start = text.c_str() + at;
            char* end = nullptr;
            double value = std::strtod(start, &end);
            // A lone "." gets here, and strtod takes nothing from it.
            if (end == start) return Fail("number expected");
            at += static_cast<size_t>(end - start);
            return value;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) return Fail(std::string("unexpected '") + c + "'");
        size_t start = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
            ++at;
        std::string name = text.substr(start, at - start);
        if (name == "x") return input.x;
        if (name == "t") return input.x;
        if (name == "i") return input.i;
        if (name == "pi") return PI;
        double args[3] = {0.0, 0.0, 0.0};
        int count = 0;
        if (!Take('(')) return Fail("unknown name '" + name + "'");
        if (!Take(')')) {
            do {
                // Tested before the store, which keeps `count` within `args`.
                if (count == 3) return Fail("too many arguments to " + name);
                args[count++] = Sum();
            } while (Take(','));
            if (!Take(')')) return Fail("')' expected after the arguments of " + name);
        }
        struct Function {
            const char* name;
            int minArgs, maxArgs;
        };
        static constexpr Function Functions[] = {
            {"sin", 1, 1},  {"cos", 1, 1}, {"exp", 1, 1},   {"abs", 1, 1},   {"floor", 1, 1},
            {"sqrt", 1, 1}, {"min", 2, 2}, {"max", 2, 2},   {"clamp", 3, 3}, {"saw", 1, 1},
            {"sqr", 1, 2},  {"tri", 1, 1}, {"noise", 1, 1}, {"tanh", 1, 1},
        };
        for (const Function& f : Functions) {
            if (name != f.name) continue;
            if (count < f.minArgs || count > f.maxArgs) return Fail("wrong number of arguments to " + name);
            if (name == "sin") return std::sin(args[0]);
            if (name == "cos") return std::cos(args[0]);
            if (name == "exp") return std::exp(args[0]);
            if (name == "abs") return std::fabs(args[0]);
            if (name == "floor") return std::floor(args[0]);
            if (name == "sqrt") return args[0] < 0.0 ? Fail("sqrt of a negative number") : std::sqrt(args[0]);
            if (name == "min") return std::fmin(args[0], args[1]);
            if (name == "max") return std::fmax(args[0], args[1]);
            // With crossed limits the upper one wins: clamp(5, 3, 1) is min(5, 1) = 1.
            if (name == "clamp") return std::fmin(std::fmax(args[0], args[1]), args[2]);
            if (name == "saw") return Saw(args[0]);
            if (name == "sqr") return Square(args[0], count == 2 ? args[1] : 0.5);
            if (name == "tri") return Triangle(args[0]);
            if (name == "noise") return Noise(args[0]);
            if (name == "tanh") return std::tanh(args[0]);
        }
        return Fail("unknown function '" + name + "'");
    }
};

} // namespace

bool EvaluateFormula(const std::string& text, const FormulaInput& input, double* value, std::string* error) {
    Reader reader{text, input, 0, {}};
    double result = reader.Sum();
    reader.SkipSpace();
    // Sum stops at the first thing it cannot use: "2 x" gives 2 and leaves the x.
    if (reader.error.empty() && reader.at < text.size()) reader.Fail("unexpected text");
    // Catches overflow such as exp(1000) and NaN such as (-1)^0.5.
    if (reader.error.empty() && !std::isfinite(result)) reader.error = "the formula gives no finite number";
    if (!reader.error.empty()) {
        *error = reader.error;
        return false;
    }
    *value = result;
    return true;
}

} // namespace sqm
