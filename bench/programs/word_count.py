# A word count with a dict: lines of words drawn from a generated vocabulary (a few
# words are far more frequent than the rest) are split, lower-cased and counted.
N = 90000  # @size smoke=200

VOCABULARY = 3000

seed = 7


def next_random():
    global seed
    seed = seed * 16807 % 2147483647
    return seed


def make_word():
    syllables = ["ka", "lo", "mi", "tre", "su", "ban", "do", "ri", "Pe", "xo", "qua", "ne"]
    word = ""
    parts = 1 + next_random() % 3
    for _ in range(parts):
        word = word + syllables[next_random() % 12]
    return word


def run(n):
    words = []
    for _ in range(VOCABULARY):
        words.append(make_word())
    counts = {}
    total = 0
    for _ in range(n):
        line = ""
        for k in range(1, 13):
            r = next_random() % VOCABULARY
            # The product makes small indexes far more frequent.
            pick = r * (next_random() % VOCABULARY) // VOCABULARY
            if k > 1:
                line = line + " "
            line = line + words[pick]
        for w in line.lower().split(" "):
            total = total + 1
            if w in counts:
                counts[w] = counts[w] + 1
            else:
                counts[w] = 1
    best = ""
    best_count = 0
    once = 0
    weight = 0
    for w in counts.keys():
        c = counts[w]
        if c > best_count or (c == best_count and w < best):
            best = w
            best_count = c
        if c == 1:
            once = once + 1
        weight = (weight + c * len(w)) % 1000003
    print("words = " + str(total) + ", distinct = " + str(len(counts)) + ", once = " + str(once))
    print("most common = " + best + " (" + str(best_count) + "), weight = " + str(weight))


run(N)
