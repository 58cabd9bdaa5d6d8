# A class-heavy simulation: particles (a class with fields and methods) move and
# bounce in a box, kick each other when they share a cell, and report through records.
N = 2500  # @size smoke=5

W = 400
H = 400
CELL = 10
COUNT = 1000


class Vec2:
    def __init__(self, x, y):
        self.x = x
        self.y = y


class Particle:
    def __init__(self, px, py, dx, dy):
        self.x = px
        self.y = py
        self.vx = dx
        self.vy = dy
        self.bounces = 0

    def move(self, w, h):
        self.x = self.x + self.vx
        self.y = self.y + self.vy
        if self.x < 0:
            self.x = -self.x
            self.vx = -self.vx
            self.bounces = self.bounces + 1
        elif self.x >= w:
            self.x = 2 * (w - 1) - self.x
            self.vx = -self.vx
            self.bounces = self.bounces + 1
        if self.y < 0:
            self.y = -self.y
            self.vy = -self.vy
            self.bounces = self.bounces + 1
        elif self.y >= h:
            self.y = 2 * (h - 1) - self.y
            self.vy = -self.vy
            self.bounces = self.bounces + 1

    def kick(self):
        t = self.vx
        self.vx = self.vy
        self.vy = -t

    def cell(self):
        return (self.x // CELL) * (H // CELL) + self.y // CELL

    def energy(self):
        return self.vx * self.vx + self.vy * self.vy

    def position(self):
        return Vec2(self.x, self.y)


seed = 99


def next_random():
    global seed
    seed = seed * 16807 % 2147483647
    return seed


def centre(ps):
    total = Vec2(0, 0)
    for p in ps:
        at = p.position()
        total.x = total.x + at.x
        total.y = total.y + at.y
    return Vec2(total.x // len(ps), total.y // len(ps))


def run(steps):
    ps = []
    for _ in range(COUNT):
        ps.append(Particle(next_random() % W, next_random() % H, next_random() % 11 - 5,
                           next_random() % 11 - 5))
    occupied = [0] * ((W // CELL) * (H // CELL))
    kicks = 0
    for _ in range(steps):
        for c in range(len(occupied)):
            occupied[c] = 0
        for p in ps:
            p.move(W, H)
            c = p.cell()
            if occupied[c] > 0:
                p.kick()
                kicks = kicks + 1
            occupied[c] = occupied[c] + 1
    bounces = 0
    energy = 0
    for p in ps:
        bounces = bounces + p.bounces
        energy = energy + p.energy()
    mid = centre(ps)
    print("steps = " + str(steps) + ", bounces = " + str(bounces) + ", kicks = " + str(kicks))
    print("energy = " + str(energy) + ", centre = " + str(mid.x) + "," + str(mid.y))


run(N)
