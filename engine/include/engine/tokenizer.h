// Lexer of the equation language: tokens on demand with an eight-token lookahead ring.
#pragma once

#include <istream>
#include <string>

// Token kinds; the keyword table (compiler/globals.cpp) names them.
enum token_kind {
    TK_INVALID = 0,
    TK_IDENT = 1,
    TK_DATASET = 2,
    TK_NUMBER = 3,
    TK_PLUS = 4,
    TK_MINUS = 5,
    TK_STAR = 6,
    TK_SLASH = 7,
    TK_POW = 8,
    TK_EQ = 9,
    TK_NEQ = 10,
    TK_LT = 11,
    TK_LTEQ = 12,
    TK_GT = 13,
    TK_GTEQ = 14,
    TK_LPAREN = 15,
    TK_RPAREN = 16,
    TK_LBRACKET = 17,
    TK_RBRACKET = 18,
    TK_RANGE = 19,
    TK_LISTSEP = 20,
    TK_EOL = 21,
    TK_EOF = 22,
    TK_IF = 23,
    TK_THEN = 24,
    TK_ELSE = 25,
    TK_AND = 26,
    TK_OR = 27,
    TK_NOT = 28,
    TK_GRAPH = 29,
    TK_DISPLAY = 30,
    TK_LIMIT = 31,
    TK_METHOD = 32,
    TK_RENAME = 33,
    TK_INIT = 34,
    TK_FLOW = 35,
    TK_NEXT = 36,
    TK_GUESS = 37,
    TK_ROOTI = 38,
    TK_ROOTS = 39,
    TK_INF = 40,
};

class token {
public:
    int kind = TK_EOF;
    std::string text;   // identifier as written, or "#name"
    double value = 0;   // numbers only
    int start = 0;      // offset of the first character
    int length = 0;     // characters spanned
};

class tokenizer {
public:
    // Decimal point, then list separator.
    struct locale {
        char decimal_point;
        char list_separator;
    };
    struct kwe {
        const char* name;
        int kind;
    };

    // Flag bits of the constructor.
    enum {
        F_EOL = 1,          // end-of-line characters are tokens
        F_LENIENT = 2,      // lexer errors become tokens
        F_NO_COMMENTS = 4,  // "{" and ";" are not comments
        F_NO_EXPONENT = 8,  // numbers take no exponent
    };
    enum { RING = 8 };

    tokenizer(std::istream& in, int flags = 0, const locale* loc = nullptr);
    ~tokenizer();
    tokenizer(const tokenizer&) = delete;
    tokenizer& operator=(const tokenizer&) = delete;

    // The token n places ahead (0 is the current one).
    const token& operator[](int n);
    // Drops k tokens from the front of the ring.
    void consume(int k = 1);

    static const kwe* iskeyword(const std::string& word);

    // Fields, in order. The parsers consume directly on the ring fields.
    std::istream& in;
    char decimal_point;
    char list_separator;
    token ring[RING];
    int ring_start = 0;
    int ring_count = 0;
    bool at_end = false;
    bool strict;
    bool exponent;
    std::string skip_set;
    int ch = -1;
    int position = 0;
    std::string text;

private:
    void next_char();
    void read_token();
    void skip();
    int eol_flag;
};
