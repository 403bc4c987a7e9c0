// The entry of a layer's link check: the executable exists only to be linked, and
// never runs.
int main() { return 0; }
