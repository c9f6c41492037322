namespace fm {
int CliPlaceholder() { return 0; }
}
