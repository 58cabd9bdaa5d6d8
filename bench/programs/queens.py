# N-queens by backtracking: every call gets the three lists of taken columns and
# diagonals, marks a square, recurses and clears it again.
N = 12  # @size smoke=6


def place(row, n, cols, down, up):
    if row == n:
        return 1
    found = 0
    for c in range(n):
        if not cols[c] and not down[row + c] and not up[row - c + n - 1]:
            cols[c] = True
            down[row + c] = True
            up[row - c + n - 1] = True
            found = found + place(row + 1, n, cols, down, up)
            cols[c] = False
            down[row + c] = False
            up[row - c + n - 1] = False
    return found


def run(n):
    total = 0
    weighted = 0
    # Two rounds over every board size from 4 to n.
    for _ in range(2):
        for size in range(4, n + 1):
            cols = [False] * size
            down = [False] * (2 * size - 1)
            up = [False] * (2 * size - 1)
            count = place(0, size, cols, down, up)
            total = total + count
            weighted = weighted + count * size
    print("boards = " + str(n - 3) + ", solutions = " + str(total) + ", weighted = " + str(weighted))


run(N)
