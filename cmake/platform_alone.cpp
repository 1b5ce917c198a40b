// A program of the platform library alone, every object of it linked in: a
// platform source that calls up into the player (core, the windows, the
// dialogs) leaves a symbol nothing here defines, and the build fails.
int main() {
    return 0;
}
