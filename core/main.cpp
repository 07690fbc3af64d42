// Entry point of vantorel; the start-up sequence itself lives in core/startup.
int main() { return 0; }
