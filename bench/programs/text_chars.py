# Per-character text processing: lines of generated words are classified character by
# character, rotated by 13 letters into a new text, and probed with str methods.
N = 18000  # @size smoke=100

seed = 2024


def next_random():
    global seed
    seed = seed * 16807 % 2147483647
    return seed


def make_line():
    line = ""
    words = 6 + next_random() % 7
    for w in range(1, words + 1):
        if w > 1:
            line = line + " "
        letters = 2 + next_random() % 7
        for k in range(1, letters + 1):
            r = next_random()
            if k == 1 and r % 5 == 0:
                line = line + chr(65 + r % 26)
            else:
                line = line + chr(97 + r % 26)
    return line


def is_vowel(c):
    return (c == 'a' or c == 'e' or c == 'i' or c == 'o' or c == 'u' or c == 'A' or c == 'E'
            or c == 'I' or c == 'O' or c == 'U')


def rotate(line):
    out = ""
    for c in line:
        if c >= 'a' and c <= 'z':
            out = out + chr((ord(c) - 97 + 13) % 26 + 97)
        elif c >= 'A' and c <= 'Z':
            out = out + chr((ord(c) - 65 + 13) % 26 + 65)
        else:
            out = out + c
    return out


def run(n):
    chars = 0
    vowels = 0
    capitals = 0
    spaces = 0
    check = 0
    longest = 0
    words = 0
    qu = 0
    th = 0
    trimmed = 0
    for _ in range(n):
        line = make_line()
        chars = chars + len(line)
        for c in line:
            if is_vowel(c):
                vowels = vowels + 1
            if c >= 'A' and c <= 'Z':
                capitals = capitals + 1
            elif c == ' ':
                spaces = spaces + 1
            check = (check * 31 + ord(c)) % 1000003
        rot = rotate(line)
        if "qu" in rot:
            qu = qu + 1
        if rot.upper().startswith("TH"):
            th = th + 1
        for w in line.lower().split(" "):
            words = words + 1
            if len(w) > longest:
                longest = len(w)
        trimmed = trimmed + len(("  " + rot + " ").strip())
    print("lines = " + str(n) + ", chars = " + str(chars) + ", trimmed = " + str(trimmed)
          + ", words = " + str(words) + ", longest = " + str(longest))
    print("vowels = " + str(vowels) + ", capitals = " + str(capitals) + ", spaces = " + str(spaces)
          + ", check = " + str(check))
    print("qu = " + str(qu) + ", th = " + str(th))


run(N)
