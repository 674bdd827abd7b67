// A shared library without the application's entries, for the host's refusal test.
extern "C" int yvnNothingHere() {
    return 0;
}
