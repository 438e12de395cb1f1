// Tells whether this host starts a Windows program of a given CPU: under Wine it exits
// with 42, a status that neither a failed start nor the program under test gives.
int main() { return 42; }
