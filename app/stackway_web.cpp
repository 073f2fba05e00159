// The web game's entry point: the real game in the browser, levels leading on
// after each result. Trace lines go to the console ("trace {...}") so that a
// browser test can follow the game; the page's query string carries the shared
// flags (?level=N starts at that level, in a store of its own unless data=NAME).
#include "platform/web/web.h"

int main() {
    return sw::RunWeb(sw::WebOptions{});
}
