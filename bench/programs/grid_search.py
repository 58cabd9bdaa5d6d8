# Breadth-first search with a queue and depth-first search with a stack on grids
# whose walls come from a linear congruential generator.
from collections import deque

N = 48  # @size smoke=1

W = 120
H = 120

seed = 12345


def next_random():
    global seed
    seed = seed * 16807 % 2147483647
    return seed


def make_grid():
    open_ = [False] * (W * H)
    for i in range(W * H):
        open_[i] = next_random() % 100 >= 28
    open_[0] = True
    open_[W * H - 1] = True
    return open_


# Distances from cell 0 (-1 where unreachable), summed; the far corner's comes first.
def bfs(open_):
    dist = [-1] * (W * H)
    queue = deque()
    dist[0] = 0
    queue.append(0)
    reached = 0
    total = 0
    while queue:
        cell = queue.popleft()
        d = dist[cell]
        reached = reached + 1
        total = total + d
        x = cell % W
        y = cell // W
        if x > 0 and open_[cell - 1] and dist[cell - 1] < 0:
            dist[cell - 1] = d + 1
            queue.append(cell - 1)
        if x < W - 1 and open_[cell + 1] and dist[cell + 1] < 0:
            dist[cell + 1] = d + 1
            queue.append(cell + 1)
        if y > 0 and open_[cell - W] and dist[cell - W] < 0:
            dist[cell - W] = d + 1
            queue.append(cell - W)
        if y < H - 1 and open_[cell + W] and dist[cell + W] < 0:
            dist[cell + W] = d + 1
            queue.append(cell + W)
    return [dist[W * H - 1], reached, total]


# Connected regions of open cells, found with an explicit stack; gives the count and
# the size of the largest.
def regions(open_):
    seen = [False] * (W * H)
    stack = []
    count = 0
    largest = 0
    for start in range(W * H):
        if open_[start] and not seen[start]:
            count = count + 1
            size = 0
            seen[start] = True
            stack.append(start)
            while stack:
                cell = stack.pop()
                size = size + 1
                x = cell % W
                if x > 0 and open_[cell - 1] and not seen[cell - 1]:
                    seen[cell - 1] = True
                    stack.append(cell - 1)
                if x < W - 1 and open_[cell + 1] and not seen[cell + 1]:
                    seen[cell + 1] = True
                    stack.append(cell + 1)
                if cell >= W and open_[cell - W] and not seen[cell - W]:
                    seen[cell - W] = True
                    stack.append(cell - W)
                if cell < W * H - W and open_[cell + W] and not seen[cell + W]:
                    seen[cell + W] = True
                    stack.append(cell + W)
            if size > largest:
                largest = size
    return [count, largest]


def run(n):
    paths = 0
    far = 0
    reached = 0
    total = 0
    count = 0
    largest = 0
    for _ in range(n):
        open_ = make_grid()
        b = bfs(open_)
        if b[0] >= 0:
            paths = paths + 1
            far = far + b[0]
        reached = reached + b[1]
        total = total + b[2]
        r = regions(open_)
        count = count + r[0]
        largest = largest + r[1]
    print("grids = " + str(n) + ", paths = " + str(paths) + ", far = " + str(far))
    print("reached = " + str(reached) + ", distances = " + str(total))
    print("regions = " + str(count) + ", largest = " + str(largest))


run(N)
