// The least a program can do with a caller's keys: block in read() on standard input and echo
// each byte at once in one write ("\b \b" for a backspace). The door benchmark measures it
// beside the door, on the same kind of line in the same run, so that a busy machine slows both
// alike and the door's figures can be read as ratios to it. Only the C library is used, as a
// bare program in C would.
#include <unistd.h>

#include <cstddef>

int main() {
    char in[4096];
    char out[3 * sizeof in];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, in, sizeof in);
        if (n <= 0) return 0;
        std::size_t size = 0;
        for (ssize_t i = 0; i < n; ++i) {
            if (in[i] == '\b') {
                out[size++] = '\b';
                out[size++] = ' ';
                out[size++] = '\b';
            } else if (in[i] != 'x') {  // a paste of x's is only read, as the door's about screen does
                out[size++] = in[i];
            }
        }
        for (std::size_t done = 0; done < size;) {
            const ssize_t w = write(STDOUT_FILENO, out + done, size - done);
            if (w <= 0) return 0;
            done += static_cast<std::size_t>(w);
        }
    }
}
