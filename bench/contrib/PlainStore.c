/* The plain peer of storing a pasted book: the same rows written in C
 * through the engine's own interface, one prepared statement per table
 * with its values bound, in one transaction. The benchmark writes the book
 * to a file: its name, then each section's title and text, each ended by a
 * zero byte. Prints the milliseconds from BEGIN to the end of COMMIT.
 *
 *   bench_contrib_plain LIBRARY BOOK FIRST_ID
 */
#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double nowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

static char *readAll(const char *path, long *size)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    *size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char *data = malloc((size_t)*size + 1);
    if (data && fread(data, 1, (size_t)*size, file) != (size_t)*size) {
        free(data);
        data = NULL;
    }
    fclose(file);
    return data;
}

static int failed(sqlite3 *db, const char *what)
{
    fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s LIBRARY BOOK FIRST_ID\n", argv[0]);
        return 2;
    }
    long size = 0;
    char *data = readAll(argv[2], &size);
    if (!data)
        return 2;
    /* The fields, each ended by its zero byte. */
    size_t count = 0;
    for (long i = 0; i < size; ++i)
        count += data[i] == '\0';
    const char **fields = malloc(count * sizeof *fields);
    size_t field = 0;
    for (long i = 0; i < size; i += (long)strlen(data + i) + 1)
        fields[field++] = data + i;
    const size_t sections = (count - 1) / 2;
    const sqlite3_int64 first = strtoll(argv[3], NULL, 10);

    sqlite3 *db = NULL;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return failed(db, "open");

    const double start = nowMs();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE;", NULL, NULL, NULL) != SQLITE_OK)
        return failed(db, "begin");
    sqlite3_stmt *order = NULL;
    sqlite3_stmt *tree = NULL;
    sqlite3_stmt *text = NULL;
    if (sqlite3_prepare_v2(db,
                           "SELECT max(ordering) FROM table1 WHERE Parent_ID = ?1 AND typeof(ordering) IN "
                           "('integer', 'real');",
                           -1, &order, NULL)
            != SQLITE_OK
        || sqlite3_prepare_v2(db,
                              "INSERT INTO table1 (id, Name, Parent_ID, Type, rating, ordering, Date, BookId) "
                              "VALUES (?1, ?2, ?3, ?4, '', ?5, DATETIME('NOW'), ?6);",
                              -1, &tree, NULL)
            != SQLITE_OK
        || sqlite3_prepare_v2(db, "INSERT INTO table1Value (id, idText, Text, BookId) VALUES (?1, ?1, ?2, ?3);", -1,
                              &text, NULL)
            != SQLITE_OK)
        return failed(db, "prepare");

    sqlite3_bind_int64(order, 1, 12);
    sqlite3_int64 bookOrdering = 1;
    if (sqlite3_step(order) == SQLITE_ROW)
        bookOrdering = sqlite3_column_int64(order, 0) + 1;
    sqlite3_finalize(order);

    sqlite3_bind_int64(tree, 1, first);
    sqlite3_bind_text(tree, 2, fields[0], -1, SQLITE_STATIC);
    sqlite3_bind_int64(tree, 3, 12);
    sqlite3_bind_int64(tree, 4, 0);
    sqlite3_bind_int64(tree, 5, bookOrdering);
    sqlite3_bind_text(tree, 6, "", 0, SQLITE_STATIC);
    if (sqlite3_step(tree) != SQLITE_DONE)
        return failed(db, "book");
    sqlite3_reset(tree);

    for (size_t k = 1; k <= sections; ++k) {
        const sqlite3_int64 id = first + (sqlite3_int64)k;
        sqlite3_bind_int64(tree, 1, id);
        sqlite3_bind_text(tree, 2, fields[2 * k - 1], -1, SQLITE_STATIC);
        sqlite3_bind_int64(tree, 3, first);
        sqlite3_bind_int64(tree, 4, 1);
        sqlite3_bind_int64(tree, 5, (sqlite3_int64)k);
        sqlite3_bind_int64(tree, 6, first);
        if (sqlite3_step(tree) != SQLITE_DONE)
            return failed(db, "section");
        sqlite3_reset(tree);
        sqlite3_bind_int64(text, 1, id);
        sqlite3_bind_text(text, 2, fields[2 * k], -1, SQLITE_STATIC);
        sqlite3_bind_int64(text, 3, first);
        if (sqlite3_step(text) != SQLITE_DONE)
            return failed(db, "text");
        sqlite3_reset(text);
    }
    sqlite3_finalize(tree);
    sqlite3_finalize(text);
    if (sqlite3_exec(db, "COMMIT;", NULL, NULL, NULL) != SQLITE_OK)
        return failed(db, "commit");
    printf("%.2f\n", nowMs() - start);
    sqlite3_close(db);
    free(fields);
    free(data);
    return 0;
}
